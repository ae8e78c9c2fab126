// The web site in headless Chromium, driven through the DevTools protocol (cdp.mjs): the
// first board, a drag with the mouse and with a finger, a new game, the program's end and
// "Play again", the page's fit and its messages, the player's pictures, and one scripted
// sequence whose canvas must match the headless device's screenshots pixel for pixel.
//
//   node tests/web/run.mjs --site SITE --native NATIVE_BUILD --out FOLDER [--only NAME]
//
// Screenshots (the page, and the canvas alone) and the measured figures go to FOLDER.
import {spawnSync} from 'node:child_process';
import {mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync} from 'node:fs';
import {join, resolve} from 'node:path';
import {gzipSync} from 'node:zlib';

import * as B from './board.mjs';
import {Browser} from './cdp.mjs';
import {decodePng, encodePng} from './png.mjs';
import {serve} from './server.mjs';

const options = {};
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const name of ['site', 'native', 'out']) {
  if (!options[name]) {
    console.error('usage: node tests/web/run.mjs --site SITE --native NATIVE_BUILD --out FOLDER [--only NAME]');
    process.exit(2);
  }
}
const site = resolve(options.site);
const native = resolve(options.native);
const out = resolve(options.out);
rmSync(out, {recursive: true, force: true});
mkdirSync(out, {recursive: true});

const SCREEN_TIMEOUT_MS = 20000;
const TRANSFER_BUDGET_BYTES = 1500000;
const figures = {};

class Failure extends Error {}
function expect(condition, text) {
  if (!condition) throw new Failure(text);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// --- the page, as a test sees it ---------------------------------------------------------
class Page {
  constructor(browser, server) {
    this.browser = browser;
    this.server = server;
  }

  async open(query = '', {waitForStart = true} = {}) {
    this.responses = new Map();
    await this.browser.navigate(this.server.url + query);
    if (waitForStart) await this.browser.until('window.tessarineStats && window.tessarineStats.runs >= 1', SCREEN_TIMEOUT_MS);
  }

  stats() { return this.browser.evaluate('window.tessarineStats'); }

  async screen() {
    const data = await this.browser.evaluate(`(() => {
      const c = document.getElementById('screen');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let s = '';
      for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
      return btoa(s);
    })()`);
    return B.Screen.fromRgba(Buffer.from(data, 'base64'));
  }

  // Reads the canvas until `ready` holds; the last screen it read when it never does.
  async waitScreen(ready, what, timeoutMs = SCREEN_TIMEOUT_MS) {
    const deadline = Date.now() + timeoutMs;
    let s;
    for (;;) {
      const stats = await this.stats();
      if (stats.failed) throw new Failure(`the page failed: ${stats.failed}`);
      s = await this.screen();
      if (ready(s)) return s;
      if (Date.now() > deadline) {
        await this.keep(`timeout-${what.replace(/\W+/g, '-')}`);
        throw new Failure(`timed out waiting for ${what}\n` + this.browser.console.slice(-20).join('\n'));
      }
      await sleep(50);
    }
  }

  // Until the program waits for input with nothing queued (it has handled what it was given).
  async settle() {
    await this.browser.until('window.tessarineStats.idle', SCREEN_TIMEOUT_MS, 'the program to wait for input');
  }

  async keep(name) {
    writeFileSync(join(out, `${name}.png`), await this.browser.screenshot());
    try {
      writeFileSync(join(out, `${name}-canvas.png`), encodePng((await this.screen()).toRgba()));
    } catch (err) { /* no canvas to read */ }
  }

  // A screen pixel as a point in the page: the middle of its zoomed pixel.
  async toPage({x, y}) {
    const r = await this.browser.evaluate(`(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return {left: r.left, top: r.top, width: r.width, height: r.height};
    })()`);
    return {x: r.left + (x + 0.5) * r.width / B.WIDTH, y: r.top + (y + 0.5) * r.height / B.HEIGHT};
  }

  async mouse(type, point, buttons) {
    await this.mouseInPage(type, await this.toPage(point), buttons);
  }

  mouseInPage(type, {x, y}, buttons) {
    return this.browser.send('Input.dispatchMouseEvent', {type, x, y, button: 'left', buttons, clickCount: 1,
      pointerType: 'mouse'});
  }

  // A press at `from`, `steps` moves along the line to `to`, a release there: the headless
  // script's `drag`.
  async mouseDrag(from, to, steps) {
    await this.mouse('mousePressed', from, 1);
    for (let i = 1; i <= steps; ++i)
      await this.mouse('mouseMoved', lerp(from, to, i, steps), 1);
    await this.mouse('mouseReleased', to, 0);
  }

  async tap(point) {
    await this.mouse('mousePressed', point, 1);
    await this.mouse('mouseReleased', point, 0);
  }

  async touchDrag(from, to, steps) {
    const touch = async (type, point) => {
      const p = point ? await this.toPage(point) : null;
      await this.browser.send('Input.dispatchTouchEvent', {type, touchPoints: p ? [{x: p.x, y: p.y, id: 1}] : []});
    };
    await touch('touchStart', from);
    for (let i = 1; i <= steps; ++i) await touch('touchMove', lerp(from, to, i, steps));
    await touch('touchEnd', null);
  }

  // The popup of the Game button, open; its top edge.
  async openGameMenu() {
    let top = -1;
    await this.tap(B.GAME_BUTTON);
    await this.waitScreen((s) => (top = B.popupTop(s)) >= 0, 'the Game menu');
    return top;
  }
}

function lerp(from, to, i, steps) {
  return {x: from.x + Math.trunc((to.x - from.x) * i / steps), y: from.y + Math.trunc((to.y - from.y) * i / steps)};
}

// A drag of the tile beside the blank most of a cell's length towards it.
function dragIntoBlank(blank) {
  const tile = B.neighbourOf(blank);
  const from = B.cellMiddle(tile);
  const to = {x: from.x + Math.trunc((B.cellLeft(blank) - B.cellLeft(tile)) * 5 / 6), y: from.y};
  return {tile, from, to};
}

const oneBlank = (s) => B.blackCells(s).length === 1;

// The drag of dragIntoBlank with `drag`, checked: the tile in the blank's old cell, the
// blank where the tile was, the other cells as they were, and a changed bar.
async function dragMovesATile(page, drag, name) {
  const before = await page.waitScreen(oneBlank, 'a dealt board with one blank');
  await page.settle();
  await page.keep(`${name}-before`);
  const [blank] = B.blackCells(before);
  const {tile, from, to} = dragIntoBlank(blank);
  await drag(from, to, 10);
  const after = await page.waitScreen(
    (s) => B.cellIsBlack(s, tile) && !B.cellIsBlack(s, blank) && B.barDifferences(s, before) > 0,
    'the tile in the blank and a changed bar');
  await page.settle();
  await page.keep(`${name}-after`);
  expect(B.blackCells(after).join() === String(tile), `the blank is not where the tile was: ${B.blackCells(after)}`);
  expect(B.cellDifferences(after, blank, before, tile) === 0, "the blank's old cell does not show the tile");
  for (let c = 0; c < B.CELL_COUNT; ++c)
    if (c !== tile && c !== blank) expect(B.cellDifferences(after, c, before, c) === 0, `cell ${c} changed`);
  return {before, after};
}

// --- the headless device, for the same sequence -------------------------------------------
// Runs the native program on the headless device with the site's own files as its device
// tree, so that both deal the same pictures; returns the screenshots the script took.
function headlessShots(lines, name) {
  const folder = join(out, `headless-${name}`);
  mkdirSync(folder, {recursive: true});
  const script = join(folder, 'script.txt');
  const shots = [];
  const text = lines.map((l) => {
    if (!l.startsWith('shot ')) return l;
    const file = join(folder, `${l.slice(5)}.png`);
    shots.push(file);
    return `shot ${file}`;
  });
  writeFileSync(script, text.join('\n') + '\n');
  const root = join(resolve(site, '..'), 'data', 'device');
  const r = spawnSync(join(native, 'tessarine'),
    ['--headless', '--script', script, '--root', root, '--module', '\\Program Files\\Tessarine\\Tessarine.exe'],
    {encoding: 'utf8', timeout: 60000});
  expect(r.status === 0, `the headless program failed (${r.status}): ${r.stderr}`);
  return shots.map((f) => {
    const png = decodePng(readFileSync(f));
    return B.Screen.fromRgba(png.rgba, png.width, png.height);
  });
}

function firstDifference(a, b) {
  for (let i = 0; i < a.pixels.length; ++i) {
    if (a.pixels[i] !== b.pixels[i]) {
      const hex = (v) => '#' + v.toString(16).padStart(6, '0');
      return `(${i % B.WIDTH}, ${Math.floor(i / B.WIDTH)}): ${hex(a.pixels[i])} against ${hex(b.pixels[i])}`;
    }
  }
  return null;
}

// --- the tests ------------------------------------------------------------------------------
const tests = [];
const test = (name, fn) => tests.push({name, fn});

test('first-board', async (page) => {
  await page.open();
  const s = await page.waitScreen(oneBlank, 'a dealt board with one blank');
  await page.settle();
  await page.keep('first-board');
  expect(B.differences(s, new B.Screen(new Uint32Array(B.WIDTH * B.HEIGHT)), 0, 0, B.WIDTH, B.NAV_BAR_HEIGHT) > 0,
    'the navigation bar is not drawn');
  const stats = await page.stats();
  expect(stats.failed === null, `the page reports a failure: ${stats.failed}`);
  figures.firstPaintMs = stats.firstPaintMs;
  // Idle, the program is suspended in its wait and nothing wakes it.
  const waits = stats.waits;
  await sleep(1500);
  const later = await page.stats();
  expect(later.idle && later.waits === waits, `the idle program woke ${later.waits - waits} times in 1.5 s`);
  const frames = await page.browser.evaluate(
    'new Promise((r) => { let n = 0; const f = () => { ++n; }; requestAnimationFrame(f); setTimeout(() => r(n), 300); })');
  expect(frames <= 1, 'animation frames keep coming while nothing changes');
});

test('mouse-drag', async (page) => {
  await page.open();
  await dragMovesATile(page, (a, b, n) => page.mouseDrag(a, b, n), 'mouse-drag');
  const stats = await page.stats();
  expect(stats.pointerType === 'mouse', `the stylus came from a ${stats.pointerType} pointer`);
  // The drag was the page's first gesture: the click of the move plays.
  await page.browser.until('window.tessarineStats.soundsStarted > 0', 5000, 'the move\'s click to play');
  figures.dragHandlingMs = stats.handlingMs.slice();
  // Idle, the page lets its audio sleep; the next press wakes it.
  await page.browser.until('window.tessarineStats.audioState === "suspended"', 5000, 'the idle page to suspend its audio');
  await page.tap({x: 120, y: 13});
  await page.browser.until('window.tessarineStats.audioState === "running"', 5000, 'a press to resume the audio');
});

test('touch-drag', async (page) => {
  await page.browser.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 1});
  try {
    await page.open();
    await dragMovesATile(page, (a, b, n) => page.touchDrag(a, b, n), 'touch-drag');
    const stats = await page.stats();
    expect(stats.pointerType === 'touch', `the stylus came from a ${stats.pointerType} pointer`);
    const scroll = await page.browser.evaluate('[window.scrollX, window.scrollY, window.visualViewport.scale]');
    expect(scroll.join() === '0,0,1', `the page scrolled or zoomed under the finger: ${scroll}`);
  } finally {
    await page.browser.send('Emulation.setTouchEmulationEnabled', {enabled: false});
  }
});

test('pointer-capture', async (page) => {
  // A drag that leaves the canvas and ends over the page's margin still ends on the device:
  // the next drag moves a tile as usual.
  await page.open();
  const before = await page.waitScreen(oneBlank, 'a dealt board with one blank');
  await page.settle();
  const [blank] = B.blackCells(before);
  const tile = B.neighbourOf(blank);
  const from = await page.toPage(B.cellMiddle(tile));
  await page.mouseInPage('mousePressed', from, 1);
  for (const p of [{x: from.x, y: from.y + 30}, {x: 5, y: from.y + 200}, {x: 5, y: 5}])
    await page.mouseInPage('mouseMoved', p, 1);
  await page.mouseInPage('mouseReleased', {x: 5, y: 5}, 0);
  await page.settle();
  const kinds = (await page.stats()).handlingKinds;
  expect(kinds.slice(-5).join() === '0,1,1,1,2',
    `the device got ${JSON.stringify(kinds.slice(-5))} (0 press, 1 move, 2 release) for a press, three moves and a release`);
  await dragMovesATile(page, (a, b, n) => page.mouseDrag(a, b, n), 'pointer-capture');
});

test('new-game', async (page) => {
  await page.open();
  const before = await page.waitScreen(oneBlank, 'a dealt board with one blank');
  await page.settle();
  const top = await page.openGameMenu();
  await page.keep('new-game-menu');
  await page.tap(B.menuItem(top, 1));
  await page.waitScreen(B.chooserShown, 'the chooser');
  await page.settle();
  await page.keep('new-game-chooser');
  await page.tap(B.STANDARD_CAPTION);
  const after = await page.waitScreen(
    (s) => oneBlank(s) && B.popupTop(s) < 0 && B.differences(s, before, 0, B.NAV_BAR_HEIGHT, B.WIDTH, 4 * B.CELL_HEIGHT) > 1000,
    'a new deal');
  await page.keep('new-game-dealt');
  expect(B.barDifferences(after, before) > 0, 'the bar still shows what it showed before the new game');
});

test('exit-and-play-again', async (page) => {
  await page.open();
  const board = await page.waitScreen(oneBlank, 'a dealt board with one blank');
  await page.settle();
  const top = await page.openGameMenu();
  await page.tap(B.menuItem(top, 0));
  await page.waitScreen((s) => B.barDifferences(s, board) > 0 && !oneBlank(s), 'the exit screen');
  await page.settle();
  await page.keep('exit-screen');
  await page.tap(B.OK_BUTTON);
  await page.browser.until('window.tessarineStats.ended', SCREEN_TIMEOUT_MS, 'the program to end');
  const again = await page.browser.evaluate(`(() => {
    const b = document.getElementById('again');
    return {hidden: getComputedStyle(b).display === 'none', text: b.textContent};
  })()`);
  expect(!again.hidden && again.text === 'Play again', `no "Play again" button: ${JSON.stringify(again)}`);
  await page.keep('ended');
  await page.browser.evaluate('document.getElementById("again").click()');
  await page.browser.until('window.tessarineStats.runs === 2', SCREEN_TIMEOUT_MS, 'a second run');
  await page.waitScreen(oneBlank, 'the second run\'s board');
  const hidden = await page.browser.evaluate('getComputedStyle(document.getElementById("again")).display === "none"');
  expect(hidden, '"Play again" is still shown while the program runs again');
});

test('same-pixels-as-headless', async (page) => {
  const CLOCK = 1000;  // the headless device's clock at start
  // The first board decides the drag; both devices deal it from the same clock.
  const [first] = headlessShots(['shot first'], 'first');
  const blanks = B.blackCells(first);
  expect(blanks.length === 1, `the headless first board has ${blanks.length} black cells`);
  const {from, to} = dragIntoBlank(blanks[0]);
  const [shotBoard, shotDragged, shotMenu] = headlessShots([
    'shot board', `drag ${from.x} ${from.y} ${to.x} ${to.y} 10`, 'shot dragged',
    `tap ${B.GAME_BUTTON.x} ${B.GAME_BUTTON.y}`, 'shot menu'], 'sequence');

  await page.open(`?clock=${CLOCK}`);
  const steps = [
    ['board', shotBoard, async () => {}],
    ['dragged', shotDragged, () => page.mouseDrag(from, to, 10)],
    ['menu', shotMenu, () => page.tap(B.GAME_BUTTON)],
  ];
  await page.waitScreen(oneBlank, 'a dealt board with one blank');
  for (const [name, shot, act] of steps) {
    await act();
    let canvas;
    try {
      canvas = await page.waitScreen((s) => B.differences(s, shot) === 0, `the canvas to match the headless ${name}`, 5000);
    } catch (err) {
      canvas = await page.screen();
      writeFileSync(join(out, `same-pixels-${name}-headless.png`), encodePng(shot.toRgba()));
      writeFileSync(join(out, `same-pixels-${name}-web.png`), encodePng(canvas.toRgba()));
      throw new Failure(`after "${name}" the canvas differs from the headless device's screenshot in ` +
        `${B.differences(canvas, shot)} pixels, first at ${firstDifference(canvas, shot)}`);
    }
    await page.settle();
    expect(B.differences(await page.screen(), shot) === 0, `after "${name}" the canvas changed again`);
    await page.keep(`same-pixels-${name}`);
  }
});

test('fit', async (page) => {
  // The largest whole zoom that fits beside the controls' bar (40 px), centred.
  const cases = [
    {width: 600, height: 800, zoom: 2},
    {width: 1000, height: 1400, zoom: 4},
    {width: 1400, height: 700, zoom: 2},
    {width: 200, height: 200, zoom: 1},
  ];
  await page.open();
  await page.waitScreen(oneBlank, 'a dealt board with one blank');
  try {
    for (const c of cases) {
      await page.browser.send('Emulation.setDeviceMetricsOverride',
        {width: c.width, height: c.height, deviceScaleFactor: 1, mobile: false});
      const r = await page.browser.until(`(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return r.width === ${240 * c.zoom} ? {left: r.left, width: r.width, height: r.height} : null;
      })()`, 5000, `a zoom of ${c.zoom} at ${c.width} x ${c.height}`);
      expect(r.height === 320 * c.zoom, `${c.width} x ${c.height}: the canvas is ${r.width} x ${r.height}`);
      if (c.width >= 240 * c.zoom)
        expect(Math.abs(r.left - (c.width - r.width) / 2) <= 1, `${c.width} x ${c.height}: not centred (${r.left})`);
    }
    await page.keep('fit');
  } finally {
    await page.browser.send('Emulation.clearDeviceMetricsOverride');
  }
});

test('load-failure', async (page) => {
  // A file of the program missing: a plain message, not a blank canvas.
  for (const name of ['tessarine.js', 'tessarine.wasm', 'tessarine.data']) {
    page.server.hide(name);
    try {
      await page.open('', {waitForStart: false});
      const shown = await page.browser.until(`(() => {
        const m = document.getElementById('message');
        const shown = (e) => getComputedStyle(e).display !== 'none' && e.getBoundingClientRect().width > 0;
        return shown(m) && m.textContent.length > 0 && !shown(document.getElementById('screen')) ? m.textContent : null;
      })()`, SCREEN_TIMEOUT_MS, `the message for a missing ${name}`);
      expect(/could not start|missing/.test(shown), `the message for a missing ${name} says: ${shown}`);
      await page.keep(`missing-${name.replace('.', '-')}`);
    } finally {
      page.server.showAll();
    }
  }
});

test('no-webassembly', async (page) => {
  // A browser without WebAssembly (here one whose pages have it taken away before any of
  // their scripts run) gets the page's own message.
  const {identifier} = await page.browser.send('Page.addScriptToEvaluateOnNewDocument',
    {source: 'delete window.WebAssembly;'});
  try {
    await page.open('', {waitForStart: false});
    const text = await page.browser.until(
      `(() => {
        const shown = (e) => getComputedStyle(e).display !== 'none' && e.getBoundingClientRect().width > 0;
        const m = document.getElementById('message');
        return shown(m) && !shown(document.getElementById('screen')) ? m.textContent : null;
      })()`,
      SCREEN_TIMEOUT_MS, 'the message');
    expect(/WebAssembly/.test(text), `the page says: ${text}`);
    await page.keep('no-webassembly');
  } finally {
    await page.browser.send('Page.removeScriptToEvaluateOnNewDocument', {identifier});
  }
});

test('added-pictures', async (page) => {
  // A picture added with the page's button lands in "\My Documents" and is still there on
  // the next visit.
  const folder = join(out, 'added');
  mkdirSync(folder, {recursive: true});
  const picture = join(folder, 'added.bmp');
  const pictures = join(resolve(site, '..'), 'data', 'device', 'Program Files', 'Tessarine', 'Pictures');
  writeFileSync(picture, readFileSync(join(pictures, readdirSync(pictures).find((n) => n.endsWith('.bmp')))));
  await page.open();
  await page.browser.until('!document.getElementById("add").disabled', SCREEN_TIMEOUT_MS, 'the Add pictures button');
  const {root} = await page.browser.send('DOM.getDocument');
  const {nodeId} = await page.browser.send('DOM.querySelector', {nodeId: root.nodeId, selector: '#files'});
  await page.browser.send('DOM.setFileInputFiles', {nodeId, files: [picture]});
  await page.browser.until('(window.tessarineMyDocuments() || []).includes("added.bmp")', 5000, 'the added picture');
  await page.browser.until('window.tessarineStats.synced', 5000, 'the folder to be kept');
  await page.open();
  await page.browser.until('!document.getElementById("add").disabled', SCREEN_TIMEOUT_MS, 'the second visit');
  const names = await page.browser.evaluate('window.tessarineMyDocuments()');
  expect(names.includes('added.bmp'), `the next visit's "My Documents" holds ${JSON.stringify(names)}`);
  // A file dropped on the page goes the same way; a file that is no picture is left out.
  const dropped = join(folder, 'dropped.bmp');
  const notes = join(folder, 'notes.txt');
  writeFileSync(dropped, readFileSync(picture));
  writeFileSync(notes, 'not a picture\n');
  const middle = await page.toPage({x: 120, y: 160});
  const data = {items: [], files: [dropped, notes], dragOperationsMask: 1};
  for (const type of ['dragEnter', 'dragOver', 'drop'])
    await page.browser.send('Input.dispatchDragEvent', {type, x: middle.x, y: middle.y, data});
  await page.browser.until('(window.tessarineMyDocuments() || []).includes("dropped.bmp")', 5000, 'the dropped picture');
  const after = await page.browser.evaluate('window.tessarineMyDocuments()');
  expect(!after.includes('notes.txt'), `a dropped text file was kept: ${JSON.stringify(after)}`);
});

test('transfer-size', async (page) => {
  // What a visit downloads, compressed as the server sends it.
  const sizes = new Map();
  page.browser.on('Network.loadingFinished', (p) => sizes.set(p.requestId, p.encodedDataLength));
  await page.browser.send('Network.setCacheDisabled', {cacheDisabled: true});
  await page.open();
  await page.waitScreen(oneBlank, 'a dealt board with one blank');
  await page.browser.send('Network.setCacheDisabled', {cacheDisabled: false});
  const visit = [...sizes.values()].reduce((a, b) => a + b, 0);
  let whole = 0;
  for (const name of readdirSync(site)) {
    const data = readFileSync(join(site, name));
    whole += Math.min(data.length, gzipSync(data, {level: 9}).length);
  }
  figures.visitTransferBytes = visit;
  figures.siteCompressedBytes = whole;
  expect(whole <= TRANSFER_BUDGET_BYTES, `the whole site is ${whole} bytes compressed, over ${TRANSFER_BUDGET_BYTES}`);
  expect(visit <= whole + 20000, `a visit transferred ${visit} bytes, more than the site compressed (${whole})`);
});

// --- running them ---------------------------------------------------------------------------
const chosen = options.only ? tests.filter((t) => t.name === options.only) : tests;
if (chosen.length === 0) {
  console.error(`no test named ${options.only}`);
  process.exit(2);
}
const server = await serve(site);
const browser = await Browser.launch();
const page = new Page(browser, server);
let failed = 0;
for (const t of chosen) {
  const start = Date.now();
  try {
    await t.fn(page);
    console.log(`ok    ${t.name} (${Date.now() - start} ms)`);
  } catch (err) {
    ++failed;
    console.log(`FAIL  ${t.name}: ${err instanceof Failure ? err.message : err.stack}`);
    try { await page.keep(`failed-${t.name}`); } catch (e) { /* the browser is gone */ }
  }
}
await browser.close();
await server.close();

if (figures.dragHandlingMs) {
  const sorted = figures.dragHandlingMs.slice().sort((a, b) => a - b);
  figures.dragHandling = {events: sorted.length, medianMs: sorted[Math.floor(sorted.length / 2)],
    maxMs: sorted[sorted.length - 1]};
  delete figures.dragHandlingMs;
}
writeFileSync(join(out, 'figures.json'), JSON.stringify(figures, null, 2) + '\n');
console.log(`figures: ${JSON.stringify(figures)}`);
console.log(`screenshots in ${out}`);
if (failed > 0) {
  console.log(`${failed} of ${chosen.length} web tests failed`);
  process.exit(1);
}
console.log(`all ${chosen.length} web tests passed`);

// The web site's end-to-end cases, one table run in every engine (run.mjs): the first board,
// a drag with the mouse and with a finger, a new game, the program's end and "Play again",
// the page's fit and its messages, the player's pictures, and one scripted sequence whose
// canvas must match the headless device's screenshots pixel for pixel.
//
// Each case is {name, needs, run(page)}. `needs` lists what the case asks of an engine
// beyond the common interface (engines.mjs): 'touch' (a finger's input), 'scale' (an
// emulated device pixel ratio), 'files' (files given to a file input), 'audio' (a sound
// output that runs) or 'devtools' (the DevTools protocol itself, Chromium only: network,
// downloads, drag and drop of files).
// An engine without one of them reports the case as skipped, with the reason.
import {spawnSync} from 'node:child_process';
import {appendFileSync, cpSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync} from 'node:fs';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';
import {gzipSync} from 'node:zlib';

import * as B from './board.mjs';
import {SCREEN_TIMEOUT_MS, Failure, dragIntoBlank, dragMovesATile, expect, firstDifference, oneBlank, sleep} from './page.mjs';
import {blockMismatch, sharpMismatch} from './fit.mjs';
import {decodePng, encodePng} from './png.mjs';

// The whole site, fetched in the background after the first board: the program, its fonts,
// the standard pictures and the icons that installing the page as an app needs.
const TRANSFER_BUDGET_BYTES = 1600000;
const SOURCE = join(dirname(fileURLToPath(import.meta.url)), '..', '..');  // the repository

// Whether the page shows its message, and not the canvas: the message's text, or null.
const MESSAGE_SHOWN = `(() => {
  const shown = (e) => getComputedStyle(e).display !== 'none' && e.getBoundingClientRect().width > 0;
  const m = document.getElementById('message');
  return shown(m) && m.textContent.length > 0 && !shown(document.getElementById('screen')) ? m.textContent : null;
})()`;

export const cases = [];
const test = (name, needs, run) => cases.push({name, needs, run});

test('first-board', [], async (page) => {
  await page.open();
  const s = await page.waitScreen(oneBlank, 'a dealt board with one blank');
  await page.settle();
  await page.keep('first-board');
  expect(B.differences(s, new B.Screen(new Uint32Array(B.WIDTH * B.HEIGHT)), 0, 0, B.WIDTH, B.NAV_BAR_HEIGHT) > 0,
    'the navigation bar is not drawn');
  const stats = await page.stats();
  expect(stats.failed === null, `the page reports a failure: ${stats.failed}`);
  page.figures.firstPaintMs = stats.firstPaintMs;
  // Idle, the program is suspended in its wait and nothing wakes it.
  const waits = stats.waits;
  await sleep(1500);
  const later = await page.stats();
  expect(later.idle && later.waits === waits, `the idle program woke ${later.waits - waits} times in 1.5 s`);
  const frames = await page.evaluate(
    'new Promise((r) => { let n = 0; const f = () => { ++n; }; requestAnimationFrame(f); setTimeout(() => r(n), 300); })');
  expect(frames <= 1, 'animation frames keep coming while nothing changes');
});

test('mouse-drag', [], async (page) => {
  await page.open();
  await dragMovesATile(page, (a, b, n) => page.mouseDrag(a, b, n), 'mouse-drag');
  const stats = await page.stats();
  expect(stats.pointerType === 'mouse', `the stylus came from a ${stats.pointerType} pointer`);
  page.figures.dragHandlingMs = stats.handlingMs.slice();
});

test('first-gesture-sound', ['audio'], async (page) => {
  // The drag is the page's first gesture: the click of the move plays.
  await page.open();
  await dragMovesATile(page, (a, b, n) => page.mouseDrag(a, b, n), 'first-gesture-sound');
  await page.until('window.tessarineStats.soundsStarted > 0', 5000, 'the move\'s click to play');
  // Idle, the page lets its audio sleep; the next press wakes it.
  await page.until('window.tessarineStats.audioState === "suspended"', 5000, 'the idle page to suspend its audio');
  await page.tap({x: 120, y: 13});
  await page.until('window.tessarineStats.audioState === "running"', 5000, 'a press to resume the audio');
});

test('no-sound-output', [], async (page) => {
  // Where the sound never starts (no output device: a resume that never settles), the move's
  // click does not hold the program: the drag moves its tile, and the program waits again.
  page.server.inject('window.AudioContext = class extends window.AudioContext {' +
    ' get state() { return "suspended"; } resume() { return new Promise(() => {}); } };');
  try {
    await page.open();
    await dragMovesATile(page, (a, b, n) => page.mouseDrag(a, b, n), 'no-sound-output');
    const stats = await page.stats();
    expect(stats.soundsStarted === 0, `${stats.soundsStarted} sounds started in a context that never runs`);
  } finally {
    page.server.inject(null);
  }
});

test('touch-drag', ['touch'], async (page) => {
  await page.open();
  await dragMovesATile(page, (a, b, n) => page.drag('touch', a, b, n), 'touch-drag');
  const stats = await page.stats();
  expect(stats.pointerType === 'touch', `the stylus came from a ${stats.pointerType} pointer`);
  const scroll = await page.evaluate('[window.scrollX, window.scrollY, window.visualViewport.scale]');
  expect(scroll.join() === '0,0,1', `the page scrolled or zoomed under the finger: ${scroll}`);
});

test('pointer-capture', [], async (page) => {
  // A drag that leaves the canvas and ends over the page's margin still ends on the device:
  // the next drag moves a tile as usual.
  await page.open();
  const before = await page.waitScreen(oneBlank, 'a dealt board with one blank');
  await page.settle();
  const [blank] = B.blackCells(before);
  const tile = B.neighbourOf(blank);
  const from = await page.toPage(B.cellMiddle(tile));
  await page.engine.pointer('mouse', [{type: 'down', ...from},
    ...[{x: from.x, y: from.y + 30}, {x: 5, y: from.y}, {x: 5, y: 5}].map((p) => ({type: 'move', ...p})),
    {type: 'up', x: 5, y: 5}]);
  await page.settle();
  const kinds = (await page.stats()).handlingKinds;
  expect(kinds.slice(-5).join() === '0,1,1,1,2',
    `the device got ${JSON.stringify(kinds.slice(-5))} (0 press, 1 move, 2 release) for a press, three moves and a release`);
  await dragMovesATile(page, (a, b, n) => page.mouseDrag(a, b, n), 'pointer-capture');
});

test('new-game', [], async (page) => {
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

test('exit-and-play-again', [], async (page) => {
  await page.open();
  const board = await page.waitScreen(oneBlank, 'a dealt board with one blank');
  await page.settle();
  const top = await page.openGameMenu();
  await page.tap(B.menuItem(top, 0));
  await page.waitScreen((s) => B.barDifferences(s, board) > 0 && !oneBlank(s), 'the exit screen');
  await page.settle();
  await page.keep('exit-screen');
  await page.tap(B.OK_BUTTON);
  await page.until('window.tessarineStats.ended', SCREEN_TIMEOUT_MS, 'the program to end');
  const again = await page.evaluate(`(() => {
    const b = document.getElementById('again');
    return {hidden: getComputedStyle(b).display === 'none', text: b.textContent};
  })()`);
  expect(!again.hidden && again.text === 'Play again', `no "Play again" button: ${JSON.stringify(again)}`);
  await page.keep('ended');
  await page.evaluate('document.getElementById("again").click()');
  await page.until('window.tessarineStats.runs === 2', SCREEN_TIMEOUT_MS, 'a second run');
  await page.waitScreen(oneBlank, 'the second run\'s board');
  const hidden = await page.evaluate('getComputedStyle(document.getElementById("again")).display === "none"');
  expect(hidden, '"Play again" is still shown while the program runs again');
});

test('same-pixels-as-headless', [], async (page) => {
  const CLOCK = 1000;  // the headless device's clock at start
  // The first board decides the drag; both devices deal it from the same clock.
  const [first] = await page.headlessShots(['shot first'], 'first');
  const blanks = B.blackCells(first);
  expect(blanks.length === 1, `the headless first board has ${blanks.length} black cells`);
  const {from, to} = dragIntoBlank(blanks[0]);
  const [shotBoard, shotDragged, shotMenu] = await page.headlessShots([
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
      writeFileSync(join(page.out, `same-pixels-${name}-headless.png`), encodePng(shot.toRgba()));
      writeFileSync(join(page.out, `same-pixels-${name}-web.png`), encodePng(canvas.toRgba()));
      throw new Failure(`after "${name}" the canvas differs from the headless device's screenshot in ` +
        `${B.differences(canvas, shot)} pixels, first at ${firstDifference(canvas, shot)}`);
    }
    await page.settle();
    expect(B.differences(await page.screen(), shot) === 0, `after "${name}" the canvas changed again`);
    await page.keep(`same-pixels-${name}`);
  }
});

// The fit's rule at sizes of one CSS pixel to a device pixel: the largest whole zoom of the
// stage (the window less the controls' 40 px), unless it leaves more than 15 % of the limiting
// side unused, when the screen fills that side exactly ("sharp"); 1:1 in a smaller stage.
const FIT_RULE = [
  {width: 1000, height: 1400, zoom: 4},   // 1000 x 1360: 4 of 4.17
  {width: 1400, height: 700, zoom: 2},    // 660 high: 2 of 2.06
  {width: 1280, height: 792, zoom: 2},    // 752 high: 640 of it, 14.9 % unused
  {width: 1280, height: 793, sharp: 753},  // 753 high: 15.0 % unused
  {width: 600, height: 800, sharp: 760},   // 760 high: 640 of it, 15.8 % unused
  {width: 600, height: 300, zoom: 1},     // too low for the screen at all: never less than 1
];

// The sizes the fit is read back at, pixel by pixel.
const FIT_SIZES = [
  {width: 1280, height: 657, sharp: true},   // a laptop's browser window
  {width: 1280, height: 800, sharp: true},
  {width: 2560, height: 1440, zoom: 4},
];
const FIT_SIZES_SCALED = [
  {width: 390, height: 844, deviceScaleFactor: 3, touch: true, sharp: true},  // a phone
  {width: 768, height: 1024, deviceScaleFactor: 2, zoom: 6},                  // a tablet
];

// The fit at one size: `c` as setViewport takes it.
async function fitAt(page, c) {
  await page.engine.setViewport(c);
  const ratio = c.deviceScaleFactor || 1;
  const stage = {width: c.width * ratio, height: (c.height - CONTROLS_HEIGHT) * ratio};
  return page.until(`(() => {
    const f = window.tessarineStats.fit;
    return f && f.ratio === ${ratio} && f.stageWidth === ${stage.width} && f.stageHeight === ${stage.height} ? f : null;
  })()`, 5000, `the fit at ${c.width} x ${c.height}`);
}
const CONTROLS_HEIGHT = 40;
const sizeName = (c) => `${c.width} x ${c.height}${c.deviceScaleFactor ? ` at ${c.deviceScaleFactor}x` : ''}`;

// The screen at one size, read back: most of the limiting side, centred on device pixels,
// uniform blocks or a sharp fill in the page's screenshot, and a tap at the middle of each
// cell reaching the device as that cell's middle.
async function checkFit(page, c) {
  const f = await fitAt(page, c);
  const name = sizeName(c);
  const limit = Math.min(f.stageWidth / B.WIDTH, f.stageHeight / B.HEIGHT);
  expect(f.width / B.WIDTH >= 0.85 * limit, `${name}: the screen takes ${(100 * f.width / B.WIDTH / limit).toFixed(1)} % of the limiting side`);
  expect(f.sharp === !!c.sharp && (c.sharp || f.zoom === c.zoom), `${name}: the fit is ${JSON.stringify(f)}`);
  expect(Math.abs(f.left - (f.stageWidth - f.width) / 2) <= 1 && Math.abs(f.top - (f.stageHeight - f.height) / 2) <= 1,
    `${name}: the screen is not centred: ${JSON.stringify(f)}`);
  const r = await page.evaluate(`(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return [r.left, r.top, r.width, r.height].map((v) => v * ${f.ratio});
  })()`);
  expect([f.left, f.top, f.width, f.height].every((v, i) => Math.abs(v - r[i]) < 0.05),
    `${name}: the canvas is at ${r} in device pixels, not at ${[f.left, f.top, f.width, f.height]}`);
  await page.settle();
  await page.evaluate('new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))');
  const screen = await page.screen();
  const shot = decodePng(await page.engine.screenshot());
  expect(shot.width === f.stageWidth, `${name}: the screenshot is ${shot.width} pixels wide`);
  const mismatch = f.sharp ? sharpMismatch(shot, screen, f.left, f.top, f.width, f.height)
    : blockMismatch(shot, screen, f.left, f.top, f.zoom);
  if (mismatch) {
    await page.keep(`fit-${c.width}x${c.height}`);
    throw new Failure(`${name}, ${f.sharp ? 'sharp fill' : `zoom ${f.zoom}`}: ${mismatch}`);
  }
  for (let cell = 0; cell < B.CELL_COUNT; ++cell) {
    const middle = B.cellMiddle(cell);
    await page.gesture(c.touch ? 'touch' : 'mouse', [{type: 'down', ...middle}, {type: 'up', ...middle}]);
    await page.settle();
    const got = (await page.stats()).lastStylus;
    expect(got && got.kind === 2 && got.x === middle.x && got.y === middle.y,
      `${name}: a tap at the middle of cell ${cell} (${middle.x}, ${middle.y}) reached the device as ${JSON.stringify(got)}`);
  }
}

async function checkFits(page, sizes) {
  await page.open();
  await page.waitScreen(oneBlank, 'a dealt board with one blank');
  try {
    for (const c of sizes) await checkFit(page, c);
    await page.keep('fit');
  } finally {
    await page.engine.setViewport(null);
  }
}

test('fit', [], async (page) => {
  await page.open();
  await page.waitScreen(oneBlank, 'a dealt board with one blank');
  try {
    for (const c of FIT_RULE) {
      const f = await fitAt(page, c);
      const want = c.sharp ? {sharp: true, height: c.sharp} : {sharp: false, width: 240 * c.zoom, height: 320 * c.zoom};
      const got = c.sharp ? {sharp: f.sharp, height: f.height} : {sharp: f.sharp, width: f.width, height: f.height};
      expect(JSON.stringify(got) === JSON.stringify(want), `${sizeName(c)}: the fit is ${JSON.stringify(f)}, not ${JSON.stringify(want)}`);
    }
  } finally {
    await page.engine.setViewport(null);
  }
  // Read back pixel by pixel at two sizes in every engine, the others where it can be.
  await checkFits(page, [FIT_SIZES[1], FIT_SIZES[2]]);
});

test('fit-laptop', [], (page) => checkFits(page, [FIT_SIZES[0]]));
test('fit-scaled', ['scale', 'touch'], (page) => checkFits(page, FIT_SIZES_SCALED));

test('load-failure', [], async (page) => {
  // A file of the program missing: a plain message, not a blank canvas.
  for (const name of ['tessarine.js', 'tessarine.wasm', 'tessarine.data']) {
    page.server.hide(name);
    try {
      await page.open('', {waitForStart: false});
      const shown = await page.until(MESSAGE_SHOWN, SCREEN_TIMEOUT_MS, `the message for a missing ${name}`);
      expect(/could not start|missing/.test(shown), `the message for a missing ${name} says: ${shown}`);
      await page.keep(`missing-${name.replace('.', '-')}`);
    } finally {
      page.server.showAll();
    }
  }
});

test('missing-features', [], async (page) => {
  // A browser without what the page needs (here one whose pages have it taken away before
  // any of their scripts run) gets the page's own message, which names it.
  const missing = [
    {what: 'WebAssembly', script: 'delete window.WebAssembly;'},
    {what: 'a 2D canvas', script: 'HTMLCanvasElement.prototype.getContext = function () { return null; };'},
    {what: 'pointer events', script: 'delete window.PointerEvent;'},
  ];
  for (const {what, script} of missing) {
    page.server.inject(script);
    try {
      await page.open('', {waitForStart: false});
      const text = await page.until(MESSAGE_SHOWN, SCREEN_TIMEOUT_MS, `the message for a browser without ${what}`);
      expect(text === `Tessarine needs a browser with ${what}, which this one does not have.`,
        `without ${what} the page says: ${text}`);
      await page.keep(`without-${what.replace(/\W+/g, '-')}`);
    } finally {
      page.server.inject(null);
    }
  }
});

// A copy of a standard picture under another name, to add as the player's own.
function playerPicture(page, name) {
  const folder = join(page.out, 'added');
  mkdirSync(folder, {recursive: true});
  const picture = join(folder, name);
  const pictures = join(resolve(page.site, '..'), 'device', 'Program Files', 'Tessarine', 'Pictures');
  writeFileSync(picture, readFileSync(join(pictures, readdirSync(pictures).find((n) => n.endsWith('.bmp')))));
  return picture;
}

test('added-pictures', ['files'], async (page) => {
  // A picture added with the page's button lands in "\My Documents" and is still there on
  // the next visit.
  const picture = playerPicture(page, 'added.bmp');
  await page.open();
  await page.until('!document.getElementById("add").disabled', SCREEN_TIMEOUT_MS, 'the Add pictures button');
  await page.engine.setFiles('#files', [picture]);
  await page.until('(window.tessarineMyDocuments() || []).includes("added.bmp")', 5000, 'the added picture');
  await page.until('window.tessarineStats.synced', 5000, 'the folder to be kept');
  await page.open('', {keepSite: true});
  await page.until('!document.getElementById("add").disabled', SCREEN_TIMEOUT_MS, 'the second visit');
  const names = await page.evaluate('window.tessarineMyDocuments()');
  expect(names.includes('added.bmp'), `the next visit's "My Documents" holds ${JSON.stringify(names)}`);
});

test('dropped-pictures', ['devtools'], async (page) => {
  // A file dropped on the page goes where an added one goes; a file that is no picture is
  // left out.
  const dropped = playerPicture(page, 'dropped.bmp');
  const notes = join(page.out, 'added', 'notes.txt');
  writeFileSync(notes, 'not a picture\n');
  await page.open();
  await page.until('!document.getElementById("add").disabled', SCREEN_TIMEOUT_MS, 'the Add pictures button');
  const middle = await page.toPage({x: 120, y: 160});
  const data = {items: [], files: [dropped, notes], dragOperationsMask: 1};
  for (const type of ['dragEnter', 'dragOver', 'drop'])
    await page.engine.devtools.send('Input.dispatchDragEvent', {type, x: middle.x, y: middle.y, data});
  await page.until('(window.tessarineMyDocuments() || []).includes("dropped.bmp")', 5000, 'the dropped picture');
  const after = await page.evaluate('window.tessarineMyDocuments()');
  expect(!after.includes('notes.txt'), `a dropped text file was kept: ${JSON.stringify(after)}`);
});

// Every file of a folder below it, with its path relative to the folder.
function filesBelow(folder, prefix = '') {
  const out = [];
  for (const entry of readdirSync(folder, {withFileTypes: true})) {
    if (entry.isDirectory()) out.push(...filesBelow(join(folder, entry.name), `${prefix}${entry.name}/`));
    else out.push(`${prefix}${entry.name}`);
  }
  return out;
}
const gzipped = (path) => {
  const data = readFileSync(path);
  return Math.min(data.length, gzipSync(data, {level: 9}).length);
};

test('light-first-visit', ['devtools'], async (page) => {
  // A first visit fetches the program, its fonts and the one picture dealt before the first
  // board, compressed as the server sends them; the service worker fetches the others after.
  const devtools = page.engine.devtools;
  const sizes = new Map();
  const asked = [];  // the page's own requests; the worker's are not the page's
  devtools.on('Network.loadingFinished', (p) => sizes.set(p.requestId, p.encodedDataLength));
  devtools.on('Network.requestWillBeSent', (p) => asked.push(new URL(p.request.url).pathname.slice(1)));
  await devtools.send('Network.setCacheDisabled', {cacheDisabled: true});
  try {
    await page.open();
    await page.waitScreen(oneBlank, 'a dealt board with one blank');
  } finally {
    await devtools.send('Network.setCacheDisabled', {cacheDisabled: false});
  }
  const visit = [...sizes.values()].reduce((a, b) => a + b, 0);
  const stats = await page.stats();
  const pictures = asked.filter((n) => n.startsWith('pictures/'));
  expect(pictures.length === 1 && stats.fetched.length === 1,
    `the first board fetched the pictures ${JSON.stringify(pictures)} (the page says ${JSON.stringify(stats.fetched)})`);
  let whole = 0;
  let largestPicture = 0;
  for (const name of filesBelow(page.site)) {
    const bytes = gzipped(join(page.site, name));
    whole += bytes;
    if (name.startsWith('pictures/')) largestPicture = Math.max(largestPicture, bytes);
  }
  const pictureBytes = filesBelow(join(page.site, 'pictures')).reduce((n, f) => n + gzipped(join(page.site, 'pictures', f)), 0);
  page.figures.visitTransferBytes = visit;
  page.figures.siteCompressedBytes = whole;
  expect(whole <= TRANSFER_BUDGET_BYTES, `the whole site is ${whole} bytes compressed, over ${TRANSFER_BUDGET_BYTES}`);
  const most = whole - pictureBytes + largestPicture;
  expect(visit <= most, `a first visit transferred ${visit} bytes before its first board, more than the site less the other pictures (${most})`);
  // Then the worker keeps the whole site, every picture included.
  await page.until('window.tessarineStats.offline', SCREEN_TIMEOUT_MS, 'the site to be kept');
  const kept = await page.evaluate(`(async () => {
    const keys = [];
    for (const name of await caches.keys()) for (const r of await (await caches.open(name)).keys()) keys.push(new URL(r.url).pathname.slice(1));
    return keys;
  })()`);
  const missing = filesBelow(page.site).filter((n) => n !== 'sw.js' && !kept.includes(n));
  expect(missing.length === 0, `the worker did not keep ${JSON.stringify(missing)}`);
});

test('offline', ['devtools'], async (page) => {
  // After one visit the game starts with no network at all, and can deal any picture.
  const devtools = page.engine.devtools;
  await page.open();
  await page.waitScreen(oneBlank, 'a dealt board with one blank');
  await page.until('window.tessarineStats.offline', SCREEN_TIMEOUT_MS, 'the site to be kept');
  await devtools.send('Network.emulateNetworkConditions', {offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
  try {
    const asked = page.server.requests.length;
    await page.open('', {keepSite: true});
    await page.waitScreen(oneBlank, 'the first board without the network');
    await page.keep('offline-board');
    const answers = await page.evaluate(`(async () => {
      const list = await (await fetch('pictures.json')).json();
      const sizes = [];
      for (const p of list) sizes.push([p.size, (await (await fetch('pictures/' + encodeURIComponent(p.name))).arrayBuffer()).byteLength]);
      return sizes;
    })()`);
    expect(answers.length > 0 && answers.every(([want, got]) => want === got), `the pictures without the network: ${JSON.stringify(answers)}`);
    expect(page.server.requests.length === asked, `the server was asked for ${page.server.requests.slice(asked)}`);
  } finally {
    await devtools.send('Network.emulateNetworkConditions', {offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
  }
});

// A copy of the site rebuilt with a changed module: a program that says so (a global that
// its script sets, a section added to its WebAssembly), laid out as the build lays it out.
function rebuiltSite(page) {
  const folder = join(page.out, 'site-rebuilt');
  rmSync(folder, {recursive: true, force: true});
  cpSync(page.site, folder, {recursive: true});
  appendFileSync(join(folder, 'tessarine.js'), "\nwindow.tessarineRebuilt = 'rebuilt';\n");
  const name = Buffer.from('tessarine-rebuilt');
  appendFileSync(join(folder, 'tessarine.wasm'), Buffer.concat([Buffer.from([0, name.length + 1, name.length]), name]));
  const status = spawnSync('node', [join(SOURCE, 'tools', 'web', 'site.mjs'), folder,
    join(SOURCE, 'platform', 'device', 'web', 'page', 'sw.js')]);
  expect(status.status === 0, `site.mjs failed: ${status.stderr}`);
  return folder;
}

test('update', ['devtools'], async (page) => {
  // A new build on the server: the next start still runs the old build whole, and the one
  // after it the new build whole, never a new script with an old module.
  const devtools = page.engine.devtools;
  const folder = rebuiltSite(page);
  const wasm = new Map();
  devtools.on('Network.responseReceived', (p) => { if (p.response.url.endsWith('/tessarine.wasm')) wasm.set('last', p.requestId); });
  const visit = async (what) => {
    await page.open('', {keepSite: true});
    await page.waitScreen(oneBlank, `the board of ${what}`);
    const {body, base64Encoded} = await devtools.send('Network.getResponseBody', {requestId: wasm.get('last')});
    return {script: await page.evaluate('window.tessarineRebuilt || "first"'),
      module: Buffer.from(body, base64Encoded ? 'base64' : 'utf8').length};
  };
  const sizes = {first: statSync(join(page.site, 'tessarine.wasm')).size, rebuilt: statSync(join(folder, 'tessarine.wasm')).size};
  try {
    await page.open();
    await page.waitScreen(oneBlank, 'a dealt board with one blank');
    await page.until('window.tessarineStats.offline', SCREEN_TIMEOUT_MS, 'the site to be kept');
    page.server.setRoot(folder);
    const next = await visit('the next start');
    expect(next.script === 'first' && next.module === sizes.first,
      `the start after the rebuild ran the ${next.script} script with a module of ${next.module} bytes (first ${sizes.first})`);
    await page.until(`caches.keys().then((k) => k.length === 1 && !k.includes(${JSON.stringify(await page.evaluate('caches.keys().then((k) => k[0])'))}))`,
      SCREEN_TIMEOUT_MS, 'the new build to take over');
    const after = await visit('the start after that');
    expect(after.script === 'rebuilt' && after.module === sizes.rebuilt,
      `the second start after the rebuild ran the ${after.script} script with a module of ${after.module} bytes (rebuilt ${sizes.rebuilt})`);
  } finally {
    page.server.setRoot(page.site);
  }
});

test('installable', ['devtools'], async (page) => {
  await page.open();
  await page.waitScreen(oneBlank, 'a dealt board with one blank');
  await page.until('window.tessarineStats.offline', SCREEN_TIMEOUT_MS, 'the site to be kept');
  const {installabilityErrors} = await page.engine.devtools.send('Page.getInstallabilityErrors');
  expect(installabilityErrors.length === 0, `Chromium would not install the page: ${JSON.stringify(installabilityErrors)}`);
});

test('manifest-and-icons', [], async (page) => {
  // The manifest names the app, its icons at 192 and 512 pixels (which are those sizes), a
  // standalone portrait window and its colours; the favicon is the game's icon too.
  await page.open();
  const found = await page.evaluate(`(async () => {
    const size = (url) => new Promise((r) => { const i = new Image(); i.onload = () => r([i.naturalWidth, i.naturalHeight]); i.onerror = () => r(null); i.src = url; });
    const href = document.querySelector('link[rel=manifest]').href;
    const m = await (await fetch(href)).json();
    const icons = [];
    for (const i of m.icons) icons.push({sizes: i.sizes, type: i.type, real: await size(new URL(i.src, href).href)});
    return {m, icons, favicon: await size(document.querySelector('link[rel=icon]').href)};
  })()`);
  const {m, icons, favicon} = found;
  expect(m.name === 'Tessarine' && m.short_name === 'Tessarine' && m.display === 'standalone' && m.orientation === 'portrait' &&
    /^#[0-9a-f]{6}$/i.test(m.background_color) && /^#[0-9a-f]{6}$/i.test(m.theme_color), `the manifest: ${JSON.stringify(m)}`);
  for (const n of [192, 512])
    expect(icons.some((i) => i.sizes === `${n}x${n}` && i.type === 'image/png' && String(i.real) === `${n},${n}`), `no icon of ${n} pixels: ${JSON.stringify(icons)}`);
  expect(String(favicon) === '32,32', `the favicon is ${favicon}`);
});

test('how-to-play', [], async (page) => {
  // A link opens the rules on the page; the page can still be pinched larger, the screen
  // cannot be scrolled or zoomed by a drag.
  await page.open();
  await page.waitScreen(oneBlank, 'a dealt board with one blank');
  await page.evaluate('document.getElementById("how").click()');
  const text = await page.until(`(() => {
    const s = document.getElementById('how-to-play');
    return getComputedStyle(s).display !== 'none' && s.getBoundingClientRect().height > 100 ? s.textContent : null;
  })()`, 5000, 'the text of How to play');
  await page.keep('how-to-play');
  for (const fact of ['black blank', 'half-way', 'about half of all deals cannot be solved', 'never tells you that you have finished',
    'Add pictures…', 'kept in this browser', 'no scores and no saved games'])
    expect(text.replace(/\s+/g, ' ').includes(fact), `How to play does not say "${fact}"`);
  await page.evaluate('document.querySelector("#how-to-play .close").click()');
  await page.until('getComputedStyle(document.getElementById("how-to-play")).display === "none"', 5000, 'How to play to close');
  const touch = await page.evaluate(`[getComputedStyle(document.body).touchAction, getComputedStyle(document.getElementById('screen')).touchAction,
    document.querySelector('meta[name=viewport]').content]`);
  expect(touch[0] === 'auto' && touch[1] === 'none' && !/user-scalable|maximum-scale/.test(touch[2]), `touch: ${JSON.stringify(touch)}`);
});

test('lazy-pictures', [], async (page) => {
  // The standard pictures come only when opened: with none to be had the first deal cannot
  // open its picture, which the game copes with as with any file it cannot open; with them
  // back, the next "Standart picture" deals one.
  const names = JSON.parse(readFileSync(join(page.site, 'pictures.json'), 'utf8')).map((p) => p.name);
  for (const name of names) page.server.hide(`pictures/${name}`);
  try {
    await page.open();
    await page.until('window.tessarineStats.fetchFailures > 0 && window.tessarineStats.idle', SCREEN_TIMEOUT_MS, 'the failed fetch');
    const stats = await page.stats();
    expect(stats.failed === null && stats.fetched.length === 0, `the page after a failed fetch: ${JSON.stringify(stats)}`);
  } finally {
    page.server.showAll();
  }
  const top = await page.openGameMenu();
  await page.tap(B.menuItem(top, 1));
  await page.waitScreen(B.chooserShown, 'the chooser');
  await page.settle();
  await page.tap(B.STANDARD_CAPTION);
  await page.until('window.tessarineStats.fetched.length > 0', SCREEN_TIMEOUT_MS, 'the picture to be fetched');
  await page.waitScreen((s) => oneBlank(s) && !B.chooserShown(s), 'a board dealt from the fetched picture');
  const fetched = (await page.stats()).fetched;
  expect(fetched.length === 1 && names.includes(decodeURIComponent(fetched[0].replace('pictures/', ''))), `fetched ${JSON.stringify(fetched)}`);
  const sizes = await page.evaluate(`(() => {
    const FS = window.tessarineFileSystem();
    return FS.readdir('/device/Program Files/Tessarine/Pictures').filter((n) => n[0] !== '.')
      .map((n) => [n, FS.stat('/device/Program Files/Tessarine/Pictures/' + n).size]);
  })()`);
  const index = JSON.parse(readFileSync(join(page.site, 'pictures.json'), 'utf8')).map((p) => [p.name, p.size]);
  expect(JSON.stringify(sizes.sort()) === JSON.stringify(index.sort()), `the Pictures folder lists ${JSON.stringify(sizes)}`);
});

test('preview-fetches', [], async (page) => {
  // Custom picture's tree lists the standard pictures before any but the first deal's is
  // fetched; tapping one fetches it and shows it in the preview, as the headless device shows
  // it over the same device tree.
  const CUSTOM_CAPTION = {x: B.STANDARD_CAPTION.x, y: B.STANDARD_CAPTION.y + 42};
  // The tree's rows are 17 pixels apart from the root's at y 44: My Documents, Program Files,
  // Tessarine, Pictures, balloons.jpg; each level's button 19 pixels further in.
  const taps = [B.GAME_BUTTON, {x: 20, y: 262}, CUSTOM_CAPTION, {x: 30, y: 44}, {x: 49, y: 78}, {x: 68, y: 95},
    {x: 87, y: 112}, {x: 120, y: 129}];
  const [shot] = await page.headlessShots([...taps.map((t) => `tap ${t.x} ${t.y}`), 'shot preview'], 'preview');
  await page.open('?clock=1000');
  await page.waitScreen(oneBlank, 'a dealt board with one blank');
  await page.settle();
  const first = (await page.stats()).fetched;
  expect(first.length === 1 && first[0] !== 'pictures/balloons.jpg', `the first deal fetched ${JSON.stringify(first)}`);
  for (const t of taps) {
    await page.tap(t);
    await page.settle();
  }
  let canvas;
  try {
    canvas = await page.waitScreen((s) => B.differences(s, shot) === 0, 'the preview of balloons.jpg', 5000);
  } catch (err) {
    canvas = await page.screen();
    writeFileSync(join(page.out, 'preview-headless.png'), encodePng(shot.toRgba()));
    throw new Failure(`the preview differs from the headless device's in ${B.differences(canvas, shot)} pixels, ` +
      `first at ${firstDifference(canvas, shot)}`);
  }
  await page.keep('preview');
  const fetched = (await page.stats()).fetched;
  expect(fetched.join() === `${first[0]},pictures/balloons.jpg`, `the pictures fetched: ${JSON.stringify(fetched)}`);
});

test('remove-pictures', ['files'], async (page) => {
  // "Remove added pictures" empties "\My Documents" once the player confirms it.
  const picture = playerPicture(page, 'mine.bmp');
  await page.open();
  await page.until('!document.getElementById("add").disabled', SCREEN_TIMEOUT_MS, 'the Add pictures button');
  const removeShown = 'getComputedStyle(document.getElementById("remove")).display !== "none"';
  expect(!(await page.evaluate(removeShown)) || (await page.evaluate('window.tessarineMyDocuments().length')) > 0,
    'the remove button is shown with nothing to remove');
  await page.engine.setFiles('#files', [picture]);
  await page.until(`window.tessarineStats.synced && ${removeShown}`, 5000, 'the remove button');
  const confirmShown = 'getComputedStyle(document.getElementById("confirm-remove")).display !== "none"';
  await page.evaluate('document.getElementById("remove").click()');
  await page.until(confirmShown, 5000, 'the question');
  await page.keep('remove-question');
  await page.evaluate('document.getElementById("remove-no").click()');
  await page.until(`!(${confirmShown})`, 5000, 'the question to go');
  expect((await page.evaluate('window.tessarineMyDocuments()')).includes('mine.bmp'), '"Keep them" removed the picture');
  await page.evaluate('document.getElementById("remove").click()');
  await page.until(confirmShown, 5000, 'the question again');
  await page.evaluate('window.tessarineStats.synced = false; document.getElementById("remove-yes").click()');
  await page.until(`window.tessarineStats.synced && window.tessarineMyDocuments().length === 0 && !(${removeShown})`, 5000,
    'the folder to be emptied');
  await page.open('', {keepSite: true});
  await page.until('!document.getElementById("add").disabled', SCREEN_TIMEOUT_MS, 'the next visit');
  const names = await page.evaluate('window.tessarineMyDocuments()');
  expect(names.length === 0, `the next visit's "My Documents" holds ${JSON.stringify(names)}`);
});

test('left-while-registering', [], async (page) => {
  // A page left the moment it registers its worker: in WebKit that registration may never
  // install, nor let go. The next visit still starts on the network and deals from a
  // fetched picture, since nothing the page does waits for the worker.
  const asked = page.server.requests.length;
  await page.open();
  const deadline = Date.now() + SCREEN_TIMEOUT_MS;
  while (!page.server.requests.slice(asked).includes('sw.js')) {
    expect(Date.now() < deadline, 'the page never registered its worker');
    await sleep(2);
  }
  await page.open('', {keepSite: true});
  await page.waitScreen(oneBlank, "the next visit's board");
  const stats = await page.stats();
  expect(stats.failed === null && stats.fetched.length === 1, `the next visit: ${JSON.stringify(stats)}`);
});

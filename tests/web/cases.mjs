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
import {mkdirSync, readFileSync, readdirSync, writeFileSync} from 'node:fs';
import {join, resolve} from 'node:path';
import {gzipSync} from 'node:zlib';

import * as B from './board.mjs';
import {SCREEN_TIMEOUT_MS, Failure, dragIntoBlank, dragMovesATile, expect, firstDifference, oneBlank, sleep} from './page.mjs';
import {encodePng} from './png.mjs';

const TRANSFER_BUDGET_BYTES = 1500000;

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

test('fit', [], async (page) => {
  // The largest whole zoom that fits beside the controls' bar (40 px), centred.
  const sizes = [
    {width: 600, height: 800, zoom: 2},
    {width: 1000, height: 1400, zoom: 4},
    {width: 1400, height: 700, zoom: 2},
    {width: 600, height: 300, zoom: 1},  // too low for the screen at all: never less than 1
  ];
  await page.open();
  await page.waitScreen(oneBlank, 'a dealt board with one blank');
  try {
    for (const c of sizes) {
      await page.engine.setViewport({width: c.width, height: c.height});
      const r = await page.until(`(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return r.width === ${240 * c.zoom} ? {left: r.left, width: r.width, height: r.height} : null;
      })()`, 5000, `a zoom of ${c.zoom} at ${c.width} x ${c.height}`);
      expect(r.height === 320 * c.zoom, `${c.width} x ${c.height}: the canvas is ${r.width} x ${r.height}`);
      if (c.width >= 240 * c.zoom)
        expect(Math.abs(r.left - (c.width - r.width) / 2) <= 1, `${c.width} x ${c.height}: not centred (${r.left})`);
    }
    await page.keep('fit');
  } finally {
    await page.engine.setViewport(null);
  }
});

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
  const pictures = join(resolve(page.site, '..'), 'data', 'device', 'Program Files', 'Tessarine', 'Pictures');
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
  await page.open();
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

test('transfer-size', ['devtools'], async (page) => {
  // What a visit downloads, compressed as the server sends it.
  const devtools = page.engine.devtools;
  const sizes = new Map();
  devtools.on('Network.loadingFinished', (p) => sizes.set(p.requestId, p.encodedDataLength));
  await devtools.send('Network.setCacheDisabled', {cacheDisabled: true});
  await page.open();
  await page.waitScreen(oneBlank, 'a dealt board with one blank');
  await devtools.send('Network.setCacheDisabled', {cacheDisabled: false});
  const visit = [...sizes.values()].reduce((a, b) => a + b, 0);
  let whole = 0;
  for (const name of readdirSync(page.site)) {
    const data = readFileSync(join(page.site, name));
    whole += Math.min(data.length, gzipSync(data, {level: 9}).length);
  }
  page.figures.visitTransferBytes = visit;
  page.figures.siteCompressedBytes = whole;
  expect(whole <= TRANSFER_BUDGET_BYTES, `the whole site is ${whole} bytes compressed, over ${TRANSFER_BUDGET_BYTES}`);
  expect(visit <= whole + 20000, `a visit transferred ${visit} bytes, more than the site compressed (${whole})`);
});

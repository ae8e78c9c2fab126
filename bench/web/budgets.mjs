// The web site's budgets, measured in the test browser (headless Chromium), beside the native
// desktop device in the same run:
//   - the transfer size of a visit and of the whole site, compressed (goal: at most 1.5 MB);
//   - navigation to the first painted board, beside the native desktop's first drawing (the
//     executable started in a private Xvfb until its window shows anything), runs taken in
//     turn so that the machine's load weighs on both alike;
//   - a drag event's handling time in the page (goal: at most 1 ms), from the event's
//     delivery to the program until it next waits, drawing and presenting included.
//
//   node bench/web/budgets.mjs --site SITE --native NATIVE_BUILD [--runs N]
import {spawn, spawnSync} from 'node:child_process';
import {readFileSync, readdirSync} from 'node:fs';
import {join, resolve} from 'node:path';
import {gzipSync} from 'node:zlib';

import * as B from '../../tests/web/board.mjs';
import {Browser} from '../../tests/web/cdp.mjs';
import {serve} from '../../tests/web/server.mjs';
import {startXvfb} from '../../tests/web/xvfb.mjs';

const options = {runs: '5'};
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
if (!options.site || !options.native) {
  console.error('usage: node bench/web/budgets.mjs --site SITE --native NATIVE_BUILD [--runs N]');
  process.exit(2);
}
const site = resolve(options.site);
const native = resolve(options.native);
const runs = Math.max(1, Number(options.runs));
const deviceRoot = join(resolve(site, '..'), 'data', 'device');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];
const quantile = (v, q) => v.slice().sort((a, b) => a - b)[Math.min(v.length - 1, Math.floor(v.length * q))];

// --- the native desktop under Xvfb -----------------------------------------------------------
// True when an XWD picture of the root window (black with -br) shows any other colour.
function showsAnything(xwd) {
  if (xwd.length < 100) return false;
  const header = xwd.readUInt32BE(0);
  const width = xwd.readUInt32BE(16);
  const height = xwd.readUInt32BE(20);
  const bitsPerPixel = xwd.readUInt32BE(44);
  const bytesPerLine = xwd.readUInt32BE(48);
  const colours = xwd.readUInt32BE(76);
  const start = header + colours * 12;
  const used = width * bitsPerPixel / 8;
  for (let y = 0; y < height; ++y) {
    const line = start + y * bytesPerLine;
    if (line + used > xwd.length) break;
    for (let i = 0; i < used; ++i) {
      // The unused byte of a 32-bit pixel may be anything.
      if (bitsPerPixel === 32 && i % 4 === 3) continue;
      if (xwd[line + i] !== 0) return true;
    }
  }
  return false;
}

// Milliseconds from starting the desktop program to its first drawing, to within the time
// one xwd takes (reported beside it).
async function nativeFirstDrawing(display) {
  const env = {...process.env, DISPLAY: display, SDL_VIDEODRIVER: 'x11', SDL_AUDIODRIVER: 'dummy', XAUTHORITY: ''};
  const start = performance.now();
  const game = spawn(join(native, 'tessarine'), ['--zoom', '1', '--mute', '--root', deviceRoot,
    '--module', '\\Program Files\\Tessarine\\Tessarine.exe'], {env, stdio: 'ignore'});
  let shots = 0;
  try {
    for (;;) {
      const shot = spawnSync('xwd', ['-root', '-silent'], {env, maxBuffer: 1 << 24});
      ++shots;
      if (shot.status === 0 && showsAnything(shot.stdout)) {
        const ms = performance.now() - start;
        return {ms, pollMs: ms / shots};
      }
      if (performance.now() - start > 20000) throw new Error('the desktop program drew nothing in 20 s');
    }
  } finally {
    game.kill('SIGKILL');
    await new Promise((r) => game.on('exit', r));
  }
}

// --- the page -------------------------------------------------------------------------------
async function pageFirstPaint(browser, url) {
  await browser.send('Network.setCacheDisabled', {cacheDisabled: true});
  await browser.navigate(url);
  const ms = await browser.until('window.tessarineStats && window.tessarineStats.firstPaintMs', 20000);
  await browser.send('Network.setCacheDisabled', {cacheDisabled: false});
  return ms;
}

async function screen(browser) {
  const data = await browser.evaluate(`(() => {
    const d = document.getElementById('screen').getContext('2d').getImageData(0, 0, 240, 320).data;
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return btoa(s);
  })()`);
  return B.Screen.fromRgba(Buffer.from(data, 'base64'));
}

async function dragHandling(browser, url) {
  await browser.navigate(url);
  await browser.until('window.tessarineStats && window.tessarineStats.idle', 20000);
  const rect = await browser.evaluate(`(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return {left: r.left, top: r.top, zoom: r.width / 240};
  })()`);
  const at = ({x, y}) => ({x: rect.left + (x + 0.5) * rect.zoom, y: rect.top + (y + 0.5) * rect.zoom});
  const mouse = (type, p, buttons) => browser.send('Input.dispatchMouseEvent',
    {type, ...at(p), button: 'left', buttons, clickCount: 1});
  await browser.evaluate('window.tessarineStats.handlingMs.length = 0');
  // Each drag takes the tile beside the blank into it; the blank moves on each time.
  for (let d = 0; d < 6; ++d) {
    const [blank] = B.blackCells(await screen(browser));
    const tile = B.neighbourOf(blank);
    const from = B.cellMiddle(tile);
    const dx = B.cellLeft(blank) - B.cellLeft(tile);
    await mouse('mousePressed', from, 1);
    for (let i = 1; i <= 40; ++i) await mouse('mouseMoved', {x: from.x + Math.trunc(dx * 5 / 6 * i / 40), y: from.y}, 1);
    await mouse('mouseReleased', {x: from.x + Math.trunc(dx * 5 / 6), y: from.y}, 0);
    await browser.until('window.tessarineStats.idle', 5000);
    await sleep(50);
  }
  return browser.evaluate(`({ms: window.tessarineStats.handlingMs.slice(), kinds: window.tessarineStats.handlingKinds.slice(),
    isolated: window.crossOriginIsolated})`);
}

// --- the run ----------------------------------------------------------------------------------
let whole = 0;
for (const name of readdirSync(site)) {
  const data = readFileSync(join(site, name));
  whole += Math.min(data.length, gzipSync(data, {level: 9}).length);
}

const server = await serve(site, {isolated: true});
const browser = await Browser.launch();
const xvfb = await startXvfb();
try {
  const sizes = new Map();
  browser.on('Network.loadingFinished', (p) => sizes.set(p.requestId, p.encodedDataLength));
  const web = [];
  const desktop = [];
  for (let r = 0; r < runs; ++r) {
    desktop.push(await nativeFirstDrawing(xvfb.display));
    sizes.clear();
    web.push(await pageFirstPaint(browser, server.url));
  }
  const visit = [...sizes.values()].reduce((a, b) => a + b, 0);
  const drag = await dragHandling(browser, server.url);

  const kb = (n) => `${(n / 1000).toFixed(1)} kB`;
  console.log(`transfer, one visit (gzip as served):       ${kb(visit)}`);
  console.log(`the whole site, gzip -9:                    ${kb(whole)}   (goal: at most 1500 kB)`);
  const w = median(web);
  const n = median(desktop.map((d) => d.ms));
  console.log(`first painted board, page (navigation):     median ${w.toFixed(0)} ms of ${runs}: ` +
    web.map((v) => v.toFixed(0)).join(' '));
  console.log(`first drawing, native desktop (start):      median ${n.toFixed(0)} ms of ${runs}: ` +
    desktop.map((d) => d.ms.toFixed(0)).join(' ') + `  (seen to within ${median(desktop.map((d) => d.pollMs)).toFixed(0)} ms)`);
  console.log(`page / native desktop:                      ${(w / n).toFixed(2)}`);
  const over = drag.ms.filter((v) => v > 1).length;
  const KINDS = ['presses', 'moves', 'releases'];
  for (let k = 0; k < 3; ++k) {
    const ms = drag.ms.filter((v, i) => drag.kinds[i] === k);
    if (ms.length === 0) continue;
    console.log(`  ${KINDS[k].padEnd(9)} ${String(ms.length).padStart(4)}: median ${median(ms).toFixed(3)} ms, ` +
      `max ${Math.max(...ms).toFixed(3)} ms`);
  }
  console.log(`drag event handling in the page:            ${drag.ms.length} events, median ${median(drag.ms).toFixed(3)} ms, ` +
    `95% ${quantile(drag.ms, 0.95).toFixed(3)} ms, max ${Math.max(...drag.ms).toFixed(3)} ms, ${over} over 1 ms` +
    `${drag.isolated ? '' : ' (clock coarsened: the page is not isolated)'}`);
} finally {
  await xvfb.stop();
  await browser.close();
  await server.close();
}

// The web site's budgets, measured in the test browser (headless Chromium) side by side in
// one run, runs taken in turn so that the machine's load weighs on all alike, against three
// yardsticks: the baseline (the site as an earlier revision built it, before its pictures
// were fetched lazily), the native desktop (the executable in a private Xvfb, until its
// window shows anything) and SGT Fifteen's web page, built from Debian's sgt-puzzles source
// (bench/web/yardsticks.sh), a small puzzle of another author's, only as a measuring stick.
//
//   - bytes fetched before the first board, compressed as served, for each standard picture
//     as the first deal (goal: the median at most 60 % of the baseline's);
//   - navigation to the first board on an emulated slow link, 150 ms round trip and
//     1.6 Mbit/s down (goal: at most 60 % of the baseline's);
//   - a repeat visit, from the service worker, to the first board (goal: at most 2 x the
//     native desktop's first drawing);
//   - a fresh browser's first board beside Fifteen's first drawing (goal: at most 1.5 x), the
//     baseline's too,
//     and the bytes beside its bytes, with the program's WebAssembly split by library;
//   - a drag event's handling time in the page (goal: at most 1 ms), from the event's
//     delivery to the program until it next waits, drawing and presenting included.
//
//   node bench/web/budgets.mjs --site SITE --native NATIVE_BUILD --baseline BASELINE_SITE
//        --fifteen FIFTEEN_SITE [--named FOLDER] [--runs N]
import {spawn, spawnSync} from 'node:child_process';
import {readFileSync, readdirSync, statSync} from 'node:fs';
import {join, resolve} from 'node:path';
import {gzipSync} from 'node:zlib';

import * as B from '../../tests/web/board.mjs';
import {Browser} from '../../tests/web/cdp.mjs';
import {serve} from '../../tests/web/server.mjs';
import {librarySizes} from './wasm_sizes.mjs';
import {startXvfb} from '../../tests/web/xvfb.mjs';

const USAGE = 'usage: node bench/web/budgets.mjs --site SITE --native NATIVE_BUILD --baseline BASELINE_SITE ' +
  '--fifteen FIFTEEN_SITE [--named FOLDER] [--runs N]';
const options = {runs: '15'};
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
if (!options.site || !options.native || !options.baseline || !options.fifteen) {
  console.error(USAGE);
  process.exit(2);
}
const site = resolve(options.site);
const native = resolve(options.native);
const runs = Math.max(1, Number(options.runs));
const deviceRoot = join(resolve(site, '..'), 'device');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];
const quantile = (v, q) => v.slice().sort((a, b) => a - b)[Math.min(v.length - 1, Math.floor(v.length * q))];
const SLOW_LINK = {offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8};
const NO_EMULATION = {offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1};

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
async function screen(browser) {
  const data = await browser.evaluate(`(() => {
    const d = window.tessarineScreen.getContext('2d').getImageData(0, 0, 240, 320).data;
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

// --- the pages ------------------------------------------------------------------------------
// Each page's first drawing, alike for all: the end of the task that first draws on a
// canvas (the frame that follows shows it), from the navigation's start.
const FIRST_DRAWING = `(() => {
  const proto = CanvasRenderingContext2D.prototype;
  for (const name of ['drawImage', 'putImageData', 'fillRect', 'fill', 'stroke', 'fillText']) {
    const original = proto[name];
    proto[name] = function () {
      if (window.firstDrawingMs === undefined && this.canvas.isConnected) {
        window.firstDrawingMs = null;
        Promise.resolve().then(() => { window.firstDrawingMs = performance.now(); });
      }
      return original.apply(this, arguments);
    };
  }
})();`;

// Ours: the board is shown when the page says so; the others: their first drawing.
const SHOWN = {ours: 'window.tessarineStats && window.tessarineStats.firstPaintMs', fifteen: 'window.firstDrawingMs'};

// Calls fn with each event `method` of the browser's page until the returned function is called.
function listen(browser, method, fn) {
  const listener = (m) => { if (m.method === method && (!m.sessionId || m.sessionId === browser.session)) fn(m.params); };
  browser.listeners.push(listener);
  return () => { browser.listeners = browser.listeners.filter((l) => l !== listener); };
}

// One visit with an empty cache: its first board's time and the bytes the page had fetched
// by then, compressed as served.
async function freshVisit(browser, url, shown, network = NO_EMULATION) {
  const sizes = new Map();
  const off = listen(browser, 'Network.loadingFinished', (p) => sizes.set(p.requestId, p.encodedDataLength));
  await forget(browser);
  await browser.send('Network.setCacheDisabled', {cacheDisabled: true});
  await browser.send('Network.emulateNetworkConditions', network);
  try {
    await browser.navigate(url);
    const ms = await browser.until(shown, 60000);
    return {ms, bytes: [...sizes.values()].reduce((a, b) => a + b, 0)};
  } finally {
    off();
    await browser.send('Network.emulateNetworkConditions', NO_EMULATION);
    await browser.send('Network.setCacheDisabled', {cacheDisabled: false});
  }
}

// The site's service workers and caches gone, so that the next visit is a first one.
async function forget(browser) {
  await browser.evaluate(`(async () => {
    if (!/^http/.test(location.protocol)) return;
    if (navigator.serviceWorker) for (const r of await navigator.serviceWorker.getRegistrations()) await r.unregister();
    if (window.caches) for (const name of await caches.keys()) await caches.delete(name);
  })()`);
}

// The fixed clocks at which the page deals each standard picture first: its address.
async function clocksOfPictures(browser, url, count) {
  const found = new Map();
  for (let clock = 1000; found.size < count && clock < 1200; ++clock) {
    await forget(browser);
    await browser.navigate(`${url}?clock=${clock}`);
    const fetched = await browser.until('window.tessarineStats && window.tessarineStats.firstPaintMs && window.tessarineStats.fetched', 20000);
    if (fetched.length === 1 && ![...found.values()].includes(fetched[0])) found.set(clock, fetched[0]);
  }
  return found;
}

// --- the run ----------------------------------------------------------------------------------
function compressedSize(folder) {
  let whole = 0;
  for (const entry of readdirSync(folder, {withFileTypes: true})) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) whole += compressedSize(path);
    else whole += Math.min(statSync(path).size, gzipSync(readFileSync(path), {level: 9}).length);
  }
  return whole;
}
const pictureCount = JSON.parse(readFileSync(join(site, 'pictures.json'), 'utf8')).length;
const servers = {ours: await serve(site), baseline: await serve(resolve(options.baseline)),
  fifteen: await serve(resolve(options.fifteen))};
const fifteenUrl = servers.fifteen.url + 'fifteen.html';
const xvfb = await startXvfb();
let browser = await Browser.launch();
const kb = (n) => `${(n / 1000).toFixed(1)} kB`;
const ms = (v) => `${v.toFixed(0)} ms`;
const list = (v, f) => v.map(f).join(' ');
const line = (label, text) => console.log(`${label.padEnd(52)} ${text}`);
try {
  // Bytes before the first board, for each picture as the first deal.
  const clocks = await clocksOfPictures(browser, servers.ours.url, pictureCount);
  const ourBytes = [];
  const baseBytes = [];
  for (const [clock, picture] of clocks) {
    ourBytes.push({picture, ...await freshVisit(browser, `${servers.ours.url}?clock=${clock}`, SHOWN.ours)});
    baseBytes.push(await freshVisit(browser, `${servers.baseline.url}?clock=${clock}`, SHOWN.ours));
  }
  const ourMedianBytes = median(ourBytes.map((v) => v.bytes));
  const baseMedianBytes = median(baseBytes.map((v) => v.bytes));
  console.log('Bytes fetched before the first board (compressed as served), for each first picture:');
  for (const v of ourBytes) line(`  ${v.picture}`, kb(v.bytes));
  line('  median, page', `${kb(ourMedianBytes)}`);
  line('  median, baseline', `${kb(baseMedianBytes)}`);
  line('  page / baseline', `${(ourMedianBytes / baseMedianBytes).toFixed(3)}   (goal: at most 0.60)`);
  line('the whole site, gzip -9', `${kb(compressedSize(site))}; the baseline's ${kb(compressedSize(resolve(options.baseline)))}`);

  // The slow link, runs in turn; each first picture in turn.
  const clockList = [...clocks.keys()];
  const slow = {ours: [], baseline: []};
  const slowRuns = Math.max(3, Math.min(runs, clockList.length));
  for (let r = 0; r < slowRuns; ++r) {
    const query = `?clock=${clockList[r % clockList.length]}`;
    slow.ours.push((await freshVisit(browser, servers.ours.url + query, SHOWN.ours, SLOW_LINK)).ms);
    slow.baseline.push((await freshVisit(browser, servers.baseline.url + query, SHOWN.ours, SLOW_LINK)).ms);
  }
  console.log('Navigation to the first board on a slow link (150 ms round trip, 1.6 Mbit/s down):');
  line('  page', `median ${ms(median(slow.ours))} of ${slowRuns}: ${list(slow.ours, ms)}`);
  line('  baseline', `median ${ms(median(slow.baseline))}: ${list(slow.baseline, ms)}`);
  line('  page / baseline', `${(median(slow.ours) / median(slow.baseline)).toFixed(3)}   (goal: at most 0.60)`);

  // The repeat visit from the service worker, beside the native desktop's first drawing.
  await freshVisit(browser, servers.ours.url, SHOWN.ours);
  await browser.until('window.tessarineStats.offline', 30000);
  const repeat = [];
  const desktop = [];
  for (let r = 0; r < runs; ++r) {
    desktop.push(await nativeFirstDrawing(xvfb.display));
    await browser.navigate(servers.ours.url);
    repeat.push(await browser.until(SHOWN.ours, 20000));
  }
  const controlled = await browser.evaluate('!!navigator.serviceWorker.controller');
  console.log('A repeat visit (from the service worker) beside the native desktop:');
  line('  page, navigation to the first board', `median ${ms(median(repeat))} of ${runs}: ${list(repeat, ms)}${controlled ? '' : ' (NOT from the worker)'}`);
  line('  native desktop, start to its first drawing', `median ${ms(median(desktop.map((d) => d.ms)))}: ` +
    `${list(desktop, (d) => ms(d.ms))}  (seen to within ${ms(median(desktop.map((d) => d.pollMs)))})`);
  line('  page / native desktop', `${(median(repeat) / median(desktop.map((d) => d.ms))).toFixed(3)}   (goal: at most 2)`);

  // A fresh browser for each visit: ours beside SGT Fifteen's page, in turn.
  await browser.close();
  browser = null;
  const first = {ours: [], baseline: [], fifteen: []};
  const firstBytes = {ours: [], baseline: [], fifteen: []};
  for (let r = 0; r < runs; ++r) {
    for (const [name, url] of [['fifteen', fifteenUrl], ['baseline', servers.baseline.url], ['ours', servers.ours.url]]) {
      const fresh = await Browser.launch();
      try {
        await fresh.send('Page.addScriptToEvaluateOnNewDocument', {source: FIRST_DRAWING});
        const v = await freshVisit(fresh, url, name === 'fifteen' ? SHOWN.fifteen : SHOWN.ours);
        first[name].push(v.ms);
        firstBytes[name].push(v.bytes);
      } finally {
        await fresh.close();
      }
    }
  }
  console.log("A fresh browser's first board beside SGT Fifteen's first drawing:");
  line('  page', `median ${ms(median(first.ours))} of ${runs}: ${list(first.ours, ms)}`);
  line('  baseline', `median ${ms(median(first.baseline))}: ${list(first.baseline, ms)}`);
  line('  SGT Fifteen', `median ${ms(median(first.fifteen))}: ${list(first.fifteen, ms)}`);
  line('  page / Fifteen', `${(median(first.ours) / median(first.fifteen)).toFixed(3)}   (goal: at most 1.5); ` +
    `the baseline's ${(median(first.baseline) / median(first.fifteen)).toFixed(3)}`);
  line('  bytes: page / Fifteen', `${kb(median(firstBytes.ours))} / ${kb(median(firstBytes.fifteen))} = ` +
    `${(median(firstBytes.ours) / median(firstBytes.fifteen)).toFixed(1)}; the baseline's ` +
    `${kb(median(firstBytes.baseline))}, ${(median(firstBytes.baseline) / median(firstBytes.fifteen)).toFixed(1)}`);

  // What the program's WebAssembly is made of.
  if (options.named) {
    const parts = librarySizes(readFileSync(join(options.named, 'tessarine.wasm')),
      readFileSync(join(options.named, 'symbols.tsv'), 'utf8'));
    const total = parts.reduce((n, p) => n + p.bytes, 0);
    console.log(`The WebAssembly by library (${kb(statSync(join(site, 'tessarine.wasm')).size)} as served, ` +
      `${kb(gzipSync(readFileSync(join(site, 'tessarine.wasm')), {level: 9}).length)} gzip -9; the parts of a relink with names):`);
    for (const p of parts) line(`  ${p.name}`, `${kb(p.bytes)}  ${(100 * p.bytes / total).toFixed(1)} %  (${p.functions} functions)`);
  }

  // A drag's events, handled in the page.
  browser = await Browser.launch();
  const isolated = await serve(site, {isolated: true});
  const drag = await dragHandling(browser, isolated.url);
  await isolated.close();
  const over = drag.ms.filter((v) => v > 1).length;
  const KINDS = ['presses', 'moves', 'releases'];
  for (let k = 0; k < 3; ++k) {
    const v = drag.ms.filter((x, i) => drag.kinds[i] === k);
    if (v.length > 0) line(`  ${KINDS[k]} ${v.length}`, `median ${median(v).toFixed(3)} ms, max ${Math.max(...v).toFixed(3)} ms`);
  }
  line('drag event handling in the page', `${drag.ms.length} events, median ${median(drag.ms).toFixed(3)} ms, ` +
    `95% ${quantile(drag.ms, 0.95).toFixed(3)} ms, max ${Math.max(...drag.ms).toFixed(3)} ms, ${over} over 1 ms` +
    `${drag.isolated ? '' : ' (clock coarsened: the page is not isolated)'}`);
} finally {
  await xvfb.stop();
  if (browser) await browser.close();
  for (const s of Object.values(servers)) await s.close();
}

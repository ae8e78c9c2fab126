// The page as a test case sees it, in whichever engine runs it: reading the canvas, waiting
// for the program, the stylus as a mouse or a finger, and the headless device's screenshots
// of the same script for comparison. Everything an engine does goes through the small
// interface of engines.mjs; a case that needs more names it in its `needs`.
import {spawn} from 'node:child_process';
import {mkdirSync, readFileSync, writeFileSync} from 'node:fs';
import {join, resolve} from 'node:path';

import * as B from './board.mjs';
import {encodePng, decodePng} from './png.mjs';

export const SCREEN_TIMEOUT_MS = 20000;
// Unregistering takes well under a second even on a loaded machine; one that takes longer
// may never end (see forgetSite), and a new origin costs nothing.
const FORGET_TIMEOUT_MS = 3000;

export class Failure extends Error {}
export function expect(condition, text) {
  if (!condition) throw new Failure(text);
}
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export class Page {
  // `engine`: the engine's client; `server`: the site's server (server.mjs); `out`: where
  // this engine's screenshots go; `figures`: what the cases measured in this engine.
  constructor({engine, server, out, site, native, figures}) {
    Object.assign(this, {engine, server, out, site, native, figures});
  }

  // A visit of the site. Unless `keepSite`, the visit is a first one: the site's service
  // worker and its caches are gone, so that the server's files are what the page gets. A
  // visit that stands for the player's next one keeps the site.
  async open(query = '', {waitForStart = true, keepSite = false} = {}) {
    if (!keepSite) await this.forgetSite();
    await this.engine.navigate(this.server.url + query);
    if (waitForStart) await this.until('window.tessarineStats && window.tessarineStats.runs >= 1', SCREEN_TIMEOUT_MS);
  }

  evaluate(expression) { return this.engine.evaluate(expression); }

  // An unregister settles only once the registration's install has ended. In WebKit, a
  // registration whose page was left the moment it registered may never begin to install,
  // and then never lets go, nor lets any later registration of its origin install: the site
  // is then served from a new origin, which the browser has kept nothing of.
  async forgetSite() {
    const settled = await this.evaluate(`(async () => {
      if (!location.href.startsWith(${JSON.stringify(this.server.url)})) return true;
      const forget = (async () => {
        if (navigator.serviceWorker) for (const r of await navigator.serviceWorker.getRegistrations()) await r.unregister();
        if (window.caches) for (const name of await caches.keys()) await caches.delete(name);
        return true;
      })();
      return Promise.race([forget, new Promise((r) => setTimeout(() => r(false), ${FORGET_TIMEOUT_MS}))]);
    })()`);
    if (!settled) {
      console.log(`note  ${this.engine.name.padEnd(8)} the site's service worker registration did not let go within ` +
        `${FORGET_TIMEOUT_MS} ms: the next visit is from a new origin`);
      await this.server.fresh();
    }
  }

  // Polls an expression until it is truthy; returns its value.
  async until(expression, timeoutMs = SCREEN_TIMEOUT_MS, what = expression) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.evaluate(expression);
      if (value) return value;
      if (Date.now() > deadline) throw new Failure(`timed out waiting for ${what}\n` + this.engine.console.slice(-20).join('\n'));
      await sleep(50);
    }
  }

  stats() { return this.evaluate('window.tessarineStats'); }

  async screen() {
    const data = await this.evaluate(`(() => {
      const c = window.tessarineScreen;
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
    for (;;) {
      const stats = await this.stats();
      if (stats.failed) throw new Failure(`the page failed: ${stats.failed}`);
      const s = await this.screen();
      if (ready(s)) return s;
      if (Date.now() > deadline) {
        await this.keep(`timeout-${what.replace(/\W+/g, '-')}`);
        throw new Failure(`timed out waiting for ${what}\n` + this.engine.console.slice(-20).join('\n'));
      }
      await sleep(50);
    }
  }

  // Until the program waits for input with nothing queued (it has handled what it was given).
  async settle() {
    await this.until('window.tessarineStats.idle', SCREEN_TIMEOUT_MS, 'the program to wait for input');
  }

  async keep(name) {
    writeFileSync(join(this.out, `${name}.png`), await this.engine.screenshot());
    try {
      writeFileSync(join(this.out, `${name}-canvas.png`), encodePng((await this.screen()).toRgba()));
    } catch (err) { /* no canvas to read */ }
  }

  // A screen pixel as a point in the page: the middle of its zoomed pixel.
  async toPage({x, y}) {
    const r = await this.evaluate(`(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return {left: r.left, top: r.top, width: r.width, height: r.height};
    })()`);
    return {x: r.left + (x + 0.5) * r.width / B.WIDTH, y: r.top + (y + 0.5) * r.height / B.HEIGHT};
  }

  // A gesture of `kind` ('mouse' or 'touch') through screen pixels: [{type, x, y}].
  async gesture(kind, events) {
    const inPage = [];
    for (const e of events) inPage.push({type: e.type, ...await this.toPage(e)});
    await this.engine.pointer(kind, inPage);
  }

  // A press at `from`, `steps` moves along the line to `to`, a release there: the headless
  // script's `drag`.
  drag(kind, from, to, steps) {
    const events = [{type: 'down', ...from}];
    for (let i = 1; i <= steps; ++i) events.push({type: 'move', ...lerp(from, to, i, steps)});
    events.push({type: 'up', ...to});
    return this.gesture(kind, events);
  }

  mouseDrag(from, to, steps) { return this.drag('mouse', from, to, steps); }

  tap(point) { return this.gesture('mouse', [{type: 'down', ...point}, {type: 'up', ...point}]); }

  // The popup of the Game button, open; its top edge.
  async openGameMenu() {
    let top = -1;
    await this.tap(B.GAME_BUTTON);
    await this.waitScreen((s) => (top = B.popupTop(s)) >= 0, 'the Game menu');
    return top;
  }

  // Runs the native program on the headless device with the site's own files as its device
  // tree, so that both deal the same pictures; the screenshots the script took. One run for
  // each script, shared by every engine.
  headlessShots(lines, name) {
    const key = `${this.native}\n${lines.join('\n')}`;
    if (!headlessRuns.has(key)) headlessRuns.set(key, runHeadless(this.site, this.native, lines, name));
    return headlessRuns.get(key);
  }
}

const headlessRuns = new Map();
let headlessFolder = null;
export function setHeadlessFolder(folder) { headlessFolder = folder; }

async function runHeadless(site, native, lines, name) {
  const folder = join(headlessFolder, `headless-${name}`);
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
  const root = join(resolve(site, '..'), 'device');
  const child = spawn(join(native, 'tessarine'),
    ['--headless', '--script', script, '--root', root, '--module', '\\Program Files\\Tessarine\\Tessarine.exe'],
    {stdio: ['ignore', 'ignore', 'pipe'], timeout: 60000});
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const status = await new Promise((r) => child.on('close', r));
  expect(status === 0, `the headless program failed (${status}): ${stderr}`);
  return shots.map((f) => {
    const png = decodePng(readFileSync(f));
    return B.Screen.fromRgba(png.rgba, png.width, png.height);
  });
}

export function lerp(from, to, i, steps) {
  return {x: from.x + Math.trunc((to.x - from.x) * i / steps), y: from.y + Math.trunc((to.y - from.y) * i / steps)};
}

// A drag of the tile beside the blank most of a cell's length towards it.
export function dragIntoBlank(blank) {
  const tile = B.neighbourOf(blank);
  const from = B.cellMiddle(tile);
  const to = {x: from.x + Math.trunc((B.cellLeft(blank) - B.cellLeft(tile)) * 5 / 6), y: from.y};
  return {tile, from, to};
}

export const oneBlank = (s) => B.blackCells(s).length === 1;

// The drag of dragIntoBlank with `drag`, checked: the tile in the blank's old cell, the
// blank where the tile was, the other cells as they were, and a changed bar.
export async function dragMovesATile(page, drag, name) {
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

export function firstDifference(a, b) {
  for (let i = 0; i < a.pixels.length; ++i) {
    if (a.pixels[i] !== b.pixels[i]) {
      const hex = (v) => '#' + v.toString(16).padStart(6, '0');
      return `(${i % B.WIDTH}, ${Math.floor(i / B.WIDTH)}): ${hex(a.pixels[i])} against ${hex(b.pixels[i])}`;
    }
  }
  return null;
}

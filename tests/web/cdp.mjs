// A small client of the DevTools protocol over Chromium's --remote-debugging-pipe: no
// WebSocket and no npm package, only Debian's chromium and node. One browser, one page.
// Besides the protocol itself (send, on, waitFor), it offers the engine interface that the
// web tests drive every engine through (see engines.mjs).
import {spawn} from 'node:child_process';
import {mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

import {PendingCommands} from './commands.mjs';

export const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';

export class Browser {
  name = 'chromium';
  // Touch and a device pixel ratio are emulated, files are given to an input, sound runs
  // (headless, into no device), and the DevTools protocol itself is there for the cases that
  // only it can do.
  features = new Set(['devtools', 'touch', 'scale', 'files', 'audio']);

  static async launch({width = 600, height = 800} = {}) {
    const profile = mkdtempSync(join(tmpdir(), 'tess-chromium-'));
    const args = [
      '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-extensions', '--mute-audio',
      `--user-data-dir=${profile}`, `--window-size=${width},${height}`, '--remote-debugging-pipe',
    ];
    // The sandbox needs user namespaces that root does not get; only then is it turned off.
    if (typeof process.getuid === 'function' && process.getuid() === 0) args.push('--no-sandbox');
    args.push('about:blank');
    const child = spawn(CHROMIUM, args, {stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe']});
    const browser = new Browser(child, profile);
    browser.startViewport = {width, height};
    await browser.attach();
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.pending = new PendingCommands();
    this.listeners = [];
    this.touchEmulated = false;
    this.stderr = '';
    this.exited = false;
    child.stderr.on('data', (d) => { this.stderr = (this.stderr + d).slice(-20000); });
    child.on('exit', () => {
      this.exited = true;
      this.pending.failAll(new Error('chromium exited\n' + this.stderr));
    });
    let buffered = '';
    child.stdio[4].on('data', (chunk) => {
      buffered += chunk.toString('utf8');
      let end;
      while ((end = buffered.indexOf('\0')) >= 0) {
        const text = buffered.slice(0, end);
        buffered = buffered.slice(end + 1);
        this.receive(JSON.parse(text));
      }
    });
  }

  receive(message) {
    if (message.id !== undefined && this.pending.settle(message.id, message.error?.message, message.result)) return;
    for (const listener of this.listeners) listener(message);
  }

  send(method, params = {}, sessionId = this.session) {
    if (this.exited) return Promise.reject(new Error('chromium has exited\n' + this.stderr));
    const {id, answer} = this.pending.add(method);
    const message = {id, method, params};
    if (sessionId) message.sessionId = sessionId;
    this.child.stdio[3].write(JSON.stringify(message) + '\0');
    return answer;
  }

  on(method, fn) {
    this.listeners.push((m) => { if (m.method === method && (!m.sessionId || m.sessionId === this.session)) fn(m.params); });
  }

  waitFor(method, predicate = () => true, timeoutMs = 30000) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no ${method} within ${timeoutMs} ms`)), timeoutMs);
      const listener = (m) => {
        if (m.method === method && predicate(m.params)) {
          clearTimeout(timer);
          this.listeners = this.listeners.filter((l) => l !== listener);
          resolve(m.params);
        }
      };
      this.listeners.push(listener);
    });
  }

  async attach() {
    const {targetInfos} = await this.send('Target.getTargets', {}, null);
    const page = targetInfos.find((t) => t.type === 'page');
    const {sessionId} = await this.send('Target.attachToTarget', {targetId: page.targetId, flatten: true}, null);
    this.session = sessionId;
    this.console = [];
    this.on('Runtime.consoleAPICalled', (p) => {
      this.console.push(p.type + ': ' + p.args.map((a) => a.value !== undefined ? a.value : a.description).join(' '));
    });
    this.on('Runtime.exceptionThrown', (p) => {
      this.console.push('exception: ' + (p.exceptionDetails.exception?.description || p.exceptionDetails.text));
    });
    await this.send('Page.enable');
    await this.send('Runtime.enable');
    await this.send('Network.enable');
  }

  async navigate(url) {
    const loaded = this.waitFor('Page.loadEventFired');
    await this.send('Page.navigate', {url});
    await loaded;
  }

  // Evaluates an expression in the page; promises are awaited. Returns its value.
  async evaluate(expression) {
    const r = await this.send('Runtime.evaluate', {expression, awaitPromise: true, returnByValue: true});
    if (r.exceptionDetails) throw new Error('in the page: ' + (r.exceptionDetails.exception?.description || r.exceptionDetails.text));
    return r.result.value;
  }

  // Polls an expression until it is truthy.
  async until(expression, timeoutMs = 30000, what = expression) {
    const start = Date.now();
    for (;;) {
      const value = await this.evaluate(expression);
      if (value) return value;
      if (Date.now() - start > timeoutMs) throw new Error(`timed out waiting for ${what}\n` + this.console.join('\n'));
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  async screenshot() {
    const {data} = await this.send('Page.captureScreenshot', {format: 'png'});
    return Buffer.from(data, 'base64');
  }

  get devtools() { return this; }

  // Pointer input: `events` are {type: 'down' | 'move' | 'up', x, y} in CSS pixels of the
  // viewport, from a mouse's left button or from one finger.
  async pointer(kind, events) {
    if (kind === 'mouse') {
      let buttons = 0;
      for (const {type, x, y} of events) {
        buttons = type === 'down' ? 1 : type === 'up' ? 0 : buttons;
        const cdpType = {down: 'mousePressed', move: 'mouseMoved', up: 'mouseReleased'}[type];
        await this.send('Input.dispatchMouseEvent', {type: cdpType, x, y, button: 'left', buttons, clickCount: 1,
          pointerType: 'mouse'});
      }
      return;
    }
    if (!this.touchEmulated) await this.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 1});
    try {
      for (const {type, x, y} of events) {
        const cdpType = {down: 'touchStart', move: 'touchMove', up: 'touchEnd'}[type];
        await this.send('Input.dispatchTouchEvent', {type: cdpType, touchPoints: type === 'up' ? [] : [{x, y, id: 1}]});
      }
    } finally {
      if (!this.touchEmulated) await this.send('Emulation.setTouchEmulationEnabled', {enabled: false});
    }
  }

  // The viewport's size in CSS pixels, its device pixel ratio and whether it has a touch
  // screen; null gives the size the browser was started with (its window's own viewport is
  // smaller by what the headless browser counts as its toolbars).
  async setViewport(size) {
    const {width, height, deviceScaleFactor = 1, touch = false} = size === null ? this.startViewport : size;
    await this.send('Emulation.setDeviceMetricsOverride', {width, height, deviceScaleFactor, mobile: false});
    await this.send('Emulation.setTouchEmulationEnabled', {enabled: touch, maxTouchPoints: 1});
    this.touchEmulated = touch;
  }

  // Gives the files (full paths) to the file input that `selector` finds, as a choice of the
  // player's would.
  async setFiles(selector, paths) {
    const {root} = await this.send('DOM.getDocument');
    const {nodeId} = await this.send('DOM.querySelector', {nodeId: root.nodeId, selector});
    await this.send('DOM.setFileInputFiles', {nodeId, files: paths});
  }

  // Why the browser can run no more cases (see engines.mjs), or null.
  async lost() { return this.exited ? 'chromium exited' : null; }

  async close() {
    try { await this.send('Browser.close', {}, null); } catch (err) { /* gone already */ }
    await new Promise((r) => { if (this.exited) r(); else { this.child.on('exit', r); setTimeout(() => { this.child.kill('SIGKILL'); r(); }, 5000); } });
    rmSync(this.profile, {recursive: true, force: true});
  }
}

// A small client of the WebDriver BiDi protocol, as Firefox serves it itself with
// --remote-debugging-port: no geckodriver and no npm package, only Debian's firefox-esr and
// node. One browser, one page (its first browsing context), behind the engine interface of
// engines.mjs.
import {spawn} from 'node:child_process';
import {mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

import {PendingCommands} from './commands.mjs';
import {WebSocket} from './websocket.mjs';

export const FIREFOX = process.env.FIREFOX || '/usr/bin/firefox-esr';

// What a fresh profile would otherwise fetch or show from the network on its own (the
// remote agent's recommended preferences cover the rest), so that the browser talks to
// nothing but the test's server.
const PREFERENCES = {
  'app.normandy.enabled': false,
  'app.update.disabledForTesting': true,
  'browser.aboutwelcome.enabled': false,
  'browser.newtabpage.enabled': false,
  'browser.safebrowsing.malware.enabled': false,
  'browser.safebrowsing.phishing.enabled': false,
  'browser.search.update': false,
  'datareporting.policy.dataSubmissionEnabled': false,
  'extensions.getAddons.cache.enabled': false,
  'extensions.update.enabled': false,
  'messaging-system.rsexperimentloader.enabled': false,
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'services.settings.server': 'data:,',
  'toolkit.telemetry.enabled': false,
  'media.autoplay.default': 0,
};

// A value as the protocol serializes it (a typed remote value), as plain data: what the
// DevTools protocol's values "by value" are, so that the cases see the same in every engine.
// What is not data (a node, a function, a window) comes as its type's name.
function plainValue(v) {
  switch (v.type) {
    case 'undefined': return undefined;
    case 'null': return null;
    case 'string': case 'boolean': return v.value;
    case 'number': return typeof v.value === 'number' ? v.value : Number(v.value);  // 'NaN', '-0', 'Infinity'
    case 'bigint': return BigInt(v.value);
    case 'array': case 'set': return v.value.map(plainValue);
    case 'object': case 'map':
      return Object.fromEntries(v.value.map(([k, value]) => [typeof k === 'string' ? k : String(plainValue(k)), plainValue(value)]));
    case 'date': return v.value;
    default: return `[${v.type}]`;
  }
}

export class Firefox {
  name = 'firefox';
  // No 'audio': Firefox plays sound only through a PulseAudio server, which the tests do not
  // run; its audio contexts never start.
  features = new Set(['touch', 'scale', 'files']);

  static async launch({width = 600, height = 800} = {}) {
    const profile = mkdtempSync(join(tmpdir(), 'tess-firefox-'));
    writeFileSync(join(profile, 'user.js'),
      Object.entries(PREFERENCES).map(([k, v]) => `user_pref(${JSON.stringify(k)}, ${JSON.stringify(v)});\n`).join(''));
    const child = spawn(FIREFOX, ['--headless', '--no-remote', '--profile', profile, '--remote-debugging-port=0',
      'about:blank'], {
      stdio: ['ignore', 'pipe', 'pipe'],
      env: {...process.env, MOZ_HEADLESS_WIDTH: String(width), MOZ_HEADLESS_HEIGHT: String(height)},
    });
    const firefox = new Firefox(child, profile);
    firefox.startViewport = {width, height};
    try {
      const url = await firefox.listening();
      await firefox.attach(url);
    } catch (err) {
      await firefox.close();
      throw err;
    }
    return firefox;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.pending = new PendingCommands();
    this.console = [];
    this.output = '';
    this.exited = false;
    this.socket = null;
    const keep = (d) => { this.output = (this.output + d).slice(-20000); };
    child.stdout.on('data', keep);
    child.stderr.on('data', keep);
    child.on('exit', () => {
      this.exited = true;
      this.pending.failAll(new Error('firefox exited\n' + this.output));
    });
  }

  // The address of the protocol's server, as the browser prints it when it listens.
  listening(timeoutMs = 30000) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('firefox did not start its BiDi server\n' + this.output)), timeoutMs);
      const look = () => {
        const m = /WebDriver BiDi listening on (ws:\/\/\S+)/.exec(this.output);
        if (m) {
          clearTimeout(timer);
          this.child.stderr.off('data', look);
          resolve(m[1]);
        }
      };
      this.child.stderr.on('data', look);
      this.child.on('exit', () => { clearTimeout(timer); reject(new Error('firefox exited\n' + this.output)); });
    });
  }

  async attach(url) {
    this.socket = await WebSocket.open(`${url}/session`);
    this.socket.onmessage = (text) => this.receive(JSON.parse(text));
    this.socket.onclose = () => this.pending.failAll(new Error('the BiDi connection closed\n' + this.output));
    await this.send('session.new', {capabilities: {}});
    const {contexts} = await this.send('browsingContext.getTree', {maxDepth: 0});
    this.context = contexts[0].context;
    await this.send('session.subscribe', {events: ['log.entryAdded']});
  }

  receive(message) {
    if (message.id !== undefined) {
      this.pending.settle(message.id, message.type === 'error' && `${message.error}: ${message.message}`, message.result);
    } else if (message.method === 'log.entryAdded') {
      const e = message.params;
      this.console.push(`${e.type === 'javascript' ? 'exception' : e.level}: ${e.text}`);
      if (this.console.length > 200) this.console.shift();
    }
  }

  send(method, params = {}) {
    if (this.exited || this.socket === null || this.socket.closed)
      return Promise.reject(new Error('firefox has gone\n' + this.output));
    const {id, answer} = this.pending.add(method);
    this.socket.send(JSON.stringify({id, method, params}));
    return answer;
  }

  get devtools() { return null; }

  async navigate(url) {
    await this.send('browsingContext.navigate', {context: this.context, url, wait: 'complete'});
  }

  // A script (an expression, or statements) run as the page's own global code; its value,
  // awaited when it is a promise, as plain data.
  async evaluate(script) {
    const r = await this.send('script.evaluate', {
      expression: script, target: {context: this.context}, awaitPromise: true, resultOwnership: 'none',
    });
    if (r.type === 'exception') throw new Error('in the page: ' + r.exceptionDetails.text);
    return plainValue(r.result);
  }

  async screenshot() {
    const {data} = await this.send('browsingContext.captureScreenshot', {context: this.context});
    return Buffer.from(data, 'base64');
  }

  async pointer(kind, events) {
    const actions = [];
    let at = null;
    for (const {type, x, y} of events) {
      if (type === 'move' || at === null || at.x !== x || at.y !== y) actions.push({type: 'pointerMove', x, y, origin: 'viewport'});
      at = {x, y};
      if (type === 'down') actions.push({type: 'pointerDown', button: 0});
      if (type === 'up') actions.push({type: 'pointerUp', button: 0});
    }
    await this.send('input.performActions', {
      context: this.context,
      actions: [{type: 'pointer', id: kind, parameters: {pointerType: kind}, actions}],
    });
    await this.send('input.releaseActions', {context: this.context});
  }

  // A finger needs no emulation here: touch actions come as touch input whatever the size.
  async setViewport(size) {
    const {width, height, deviceScaleFactor = null} = size === null ? this.startViewport : size;
    await this.send('browsingContext.setViewport', {context: this.context, viewport: {width, height},
      devicePixelRatio: deviceScaleFactor});
  }

  async setFiles(selector, paths) {
    const r = await this.send('script.evaluate', {
      expression: `document.querySelector(${JSON.stringify(selector)})`,
      target: {context: this.context}, awaitPromise: false, resultOwnership: 'root',
    });
    if (r.type === 'exception' || r.result.type !== 'node') throw new Error(`no element ${selector} in the page`);
    await this.send('input.setFiles', {context: this.context, element: {sharedId: r.result.sharedId}, files: paths});
  }

  // Why the browser can run no more cases (see engines.mjs), or null.
  async lost() { return this.exited ? 'firefox exited' : null; }

  async close() {
    try { await Promise.race([this.send('browser.close'), new Promise((r) => setTimeout(r, 5000))]); } catch (err) { /* gone already */ }
    if (this.socket) this.socket.close();
    await new Promise((r) => {
      if (this.exited) r();
      else {
        this.child.on('exit', r);
        setTimeout(() => { this.child.kill('SIGKILL'); r(); }, 5000);
      }
    });
    rmSync(this.profile, {recursive: true, force: true});
  }
}

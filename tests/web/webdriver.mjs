// A small client of W3C WebDriver over HTTP, for WebKitGTK's own driver (Debian's
// webkit2gtk-driver: WebKitWebDriver, which starts the MiniBrowser that WebKitGTK ships): no
// npm package and no downloaded driver. The browser draws to a real display, so it runs in
// a private Xvfb. One browser, one page, behind the engine interface of engines.mjs.
import {spawn} from 'node:child_process';
import {existsSync, readdirSync} from 'node:fs';
import {request} from 'node:http';
import {createServer} from 'node:net';

import {COMMAND_TIMEOUT_MS} from './commands.mjs';
import {startXvfb} from './xvfb.mjs';

export const WEBKIT_DRIVER = process.env.WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';

// WebKitGTK's MiniBrowser, in the library's folder under the multiarch one.
function miniBrowser() {
  if (process.env.WEBKIT_BROWSER) return process.env.WEBKIT_BROWSER;
  for (const arch of readdirSync('/usr/lib')) {
    const path = `/usr/lib/${arch}/webkit2gtk-4.1/MiniBrowser`;
    if (existsSync(path)) return path;
  }
  throw new Error('no WebKitGTK MiniBrowser under /usr/lib (install webkit2gtk-driver)');
}

// The key under which WebDriver gives an element's reference.
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

// A port that was free a moment ago, for the driver to listen on.
function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

export class WebKit {
  name = 'webkit';
  // WebKitGTK gives files to a file input, and its sound runs without an output device; its
  // driver performs a finger's actions as a mouse's, and emulates no device pixel ratio.
  features = new Set(['files', 'audio']);

  static async launch({width = 600, height = 800} = {}) {
    const xvfb = await startXvfb({width: 2600, height: 1600});
    const webkit = new WebKit(xvfb);
    try {
      await webkit.start(width, height);
    } catch (err) {
      await webkit.close();
      throw err;
    }
    return webkit;
  }

  constructor(xvfb) {
    this.xvfb = xvfb;
    this.driver = null;
    this.session = null;
    this.output = '';
    this.console = [];  // WebDriver tells nothing of the page's console
    this.exited = false;
    this.pageCrashed = false;
  }

  async start(width, height) {
    this.port = await freePort();
    this.driver = spawn(WEBKIT_DRIVER, [`--port=${this.port}`], {
      stdio: ['ignore', 'pipe', 'pipe'],
      env: {...process.env, DISPLAY: this.xvfb.display, XAUTHORITY: '', GDK_BACKEND: 'x11',
        // No accessibility bus to look for.
        NO_AT_BRIDGE: '1'},
    });
    const keep = (d) => {
      this.output = (this.output + d).slice(-20000);
      // What MiniBrowser says when the page's web process ends under it (seen under load:
      // a segmentation fault in JavaScriptCore, a failed assertion in WebKit). The driver
      // then answers the command it was running with an "unknown error", and every later
      // one with "Could not parse script result" or "invalid session id": that browser
      // cannot run the page again.
      if (/WebProcess CRASHED/.test(this.output)) this.pageCrashed = true;
    };
    this.driver.stdout.on('data', keep);
    this.driver.stderr.on('data', keep);
    this.driver.on('exit', () => { this.exited = true; });
    const deadline = Date.now() + 20000;
    for (;;) {
      try {
        const status = await this.http('GET', '/status');
        if (status.ready) break;
      } catch (err) {
        if (this.exited || Date.now() > deadline) throw new Error('WebKitWebDriver did not start\n' + this.output);
      }
      await new Promise((r) => setTimeout(r, 50));
    }
    const {sessionId} = await this.http('POST', '/session', {
      capabilities: {alwaysMatch: {'webkitgtk:browserOptions': {binary: miniBrowser(), args: ['--automation']}}},
    });
    this.session = sessionId;
    await this.command('POST', '/timeouts', {script: 60000, pageLoad: 60000});
    // The window's frame and toolbar around the viewport, so that a viewport size can be
    // asked for as a window size.
    const [outerWidth, outerHeight, innerWidth, innerHeight] =
      await this.evaluate('[outerWidth, outerHeight, innerWidth, innerHeight]');
    this.chrome = {width: outerWidth - innerWidth, height: outerHeight - innerHeight};
    this.startViewport = {width, height};
  }

  // One request to the driver; the answer's value, or an Error with the driver's message.
  http(method, path, body) {
    return new Promise((resolve, reject) => {
      const data = body === undefined ? null : Buffer.from(JSON.stringify(body));
      const req = request({host: '127.0.0.1', port: this.port, method, path, headers: data === null ? {} : {
        'Content-Type': 'application/json; charset=utf-8', 'Content-Length': data.length,
      }}, (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => {
          let answer;
          try {
            answer = JSON.parse(Buffer.concat(chunks).toString('utf8'));
          } catch (err) {
            reject(new Error(`${method} ${path}: the driver's answer is not JSON (${res.statusCode})`));
            return;
          }
          if (res.statusCode !== 200) {
            const v = answer.value || {};
            reject(new Error(`${method} ${path}: ${v.error}: ${v.message}`));
          } else {
            resolve(answer.value);
          }
        });
      });
      req.on('error', reject);
      // A browser that stops answering fails the command, not the whole run by hanging.
      req.setTimeout(COMMAND_TIMEOUT_MS, () => req.destroy(new Error(`${method} ${path}: no answer within ${COMMAND_TIMEOUT_MS} ms`)));
      if (data !== null) req.write(data);
      req.end();
    });
  }

  command(method, path, body) {
    if (this.exited) return Promise.reject(new Error('WebKitWebDriver has exited\n' + this.output));
    return this.http(method, `/session/${this.session}${path}`, body);
  }

  get devtools() { return null; }

  // Why the browser can run no more cases (see engines.mjs), or null. MiniBrowser's line
  // may come a moment after the driver's answer to the command the crash broke.
  async lost(err) {
    if (this.exited) return 'WebKitWebDriver exited';
    const byDriver = /^(GET|POST|DELETE) \/session\//.test(err && err.message);
    for (let waitedMs = 0; !this.pageCrashed && byDriver && waitedMs < 1000; waitedMs += 50)
      await new Promise((r) => setTimeout(r, 50));
    if (this.pageCrashed) return "the page's web process crashed";
    return byDriver && /invalid session id/.test(err.message) ? 'the session ended' : null;
  }

  async navigate(url) {
    await this.command('POST', '/url', {url});
  }

  // A script (an expression, or statements) run as the page's own global code, through an
  // indirect eval, since WebDriver runs only function bodies; its value, awaited when it is a
  // promise, through JSON in the page, so that every engine gives back the same plain data.
  async evaluate(script) {
    const r = await this.command('POST', '/execute/async', {
      script: 'const done = arguments[arguments.length - 1];' +
        'Promise.resolve().then(() => (0, eval)(arguments[0])).then(' +
        '(v) => done(v === undefined ? {undefined: true} : {json: JSON.stringify(v)}),' +
        '(e) => done({error: String(e) + (e && e.stack ? "\\n" + e.stack : "")}));',
      args: [script],
    });
    if (r.error !== undefined) throw new Error('in the page: ' + r.error);
    return r.undefined ? undefined : JSON.parse(r.json);
  }

  async screenshot() {
    return Buffer.from(await this.command('GET', '/screenshot'), 'base64');
  }

  // Points in whole CSS pixels, which is what WebDriver's pointer moves take.
  async pointer(kind, events) {
    const actions = [];
    let at = null;
    for (const e of events) {
      const x = Math.floor(e.x);
      const y = Math.floor(e.y);
      if (e.type === 'move' || at === null || at.x !== x || at.y !== y) {
        actions.push({type: 'pointerMove', x, y, origin: 'viewport', duration: 0});
      }
      at = {x, y};
      if (e.type === 'down') actions.push({type: 'pointerDown', button: 0});
      if (e.type === 'up') actions.push({type: 'pointerUp', button: 0});
    }
    await this.command('POST', '/actions', {
      actions: [{type: 'pointer', id: kind, parameters: {pointerType: kind}, actions}],
    });
    await this.command('DELETE', '/actions');
  }

  // Through the window's size: a viewport smaller than the window's least (its toolbar's
  // width), or larger than the X screen, cannot be had, and says so.
  async setViewport(size) {
    const {width, height, deviceScaleFactor = 1} = size === null ? this.startViewport : size;
    if (deviceScaleFactor !== 1) throw new Error('WebDriver sets no device pixel ratio');
    await this.command('POST', '/window/rect', {width: width + this.chrome.width, height: height + this.chrome.height});
    // The page may see the new size a moment after the window has it.
    const deadline = Date.now() + 2000;
    for (;;) {
      const [w, h] = await this.evaluate('[innerWidth, innerHeight]');
      if (w === width && h === height) return;
      if (Date.now() > deadline) throw new Error(`WebKit's window gives a viewport of ${w} x ${h}, not ${width} x ${height}`);
      await new Promise((r) => setTimeout(r, 20));
    }
  }

  async setFiles(selector, paths) {
    const element = await this.command('POST', '/element', {using: 'css selector', value: selector});
    await this.command('POST', `/element/${element[ELEMENT]}/value`, {text: paths.join('\n')});
  }

  async close() {
    if (this.session !== null && !this.exited) {
      try { await this.command('DELETE', ''); } catch (err) { /* the browser is gone */ }
    }
    if (this.driver !== null && !this.exited) {
      await new Promise((r) => {
        this.driver.on('exit', r);
        this.driver.kill();
        setTimeout(() => { this.driver.kill('SIGKILL'); r(); }, 5000);
      });
    }
    await this.xvfb.stop();
  }
}

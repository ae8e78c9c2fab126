// The site on localhost, as a static host serves it: gzip for the files that gain from it,
// when the browser asks for it. A test can hide files, or run a script of its own in the
// page before any of the page's (in every engine alike), to see how the page copes. With
// `isolated` the page is cross-origin isolated, which gives it a finer performance.now().
// The types are those a static host sends, the web app manifest's among them.
import {createServer} from 'node:http';
import {readFileSync, existsSync, statSync} from 'node:fs';
import {join, extname, normalize} from 'node:path';
import {gzipSync} from 'node:zlib';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png', '.json': 'application/json', '.webmanifest': 'application/manifest+json',
};

export async function serve(root, {isolated = false} = {}) {
  const requests = [];
  const hidden = new Set();
  const cache = new Map();
  let prelude = null;
  const handle = (req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://localhost').pathname)).replace(/^(\.\.[/\\])+/, '');
    const name = path === '/' ? 'index.html' : path.slice(1);
    const file = join(root, name);
    requests.push(name);
    if (hidden.has(name) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404, {'Content-Type': 'text/plain'});
      res.end('not found');
      return;
    }
    let body = readFileSync(file);
    if (prelude !== null && name === 'index.html')
      body = Buffer.from(body.toString('utf8').replace('<head>', `<head>\n<script>${prelude}</script>`));
    const headers = {'Content-Type': TYPES[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache'};
    if (isolated) {
      headers['Cross-Origin-Opener-Policy'] = 'same-origin';
      headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
    }
    if (/\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      const key = prelude === null ? file : `${file}\n${prelude}`;
      if (!cache.has(key)) cache.set(key, gzipSync(body, {level: 9}));
      const gz = cache.get(key);
      if (gz.length < body.length) {
        body = gz;
        headers['Content-Encoding'] = 'gzip';
      }
    }
    headers['Content-Length'] = body.length;
    res.writeHead(200, headers);
    res.end(body);
  };
  // Each origin has a server of its own, on a port of its own (see fresh()); the one before
  // is closed as the next opens, so that whatever a page of it still asks for fails at once.
  // No port serves twice: the browser may still hold what it kept of an earlier origin.
  let server = null;
  let url = null;
  const used = new Set();
  const closeServer = () => {
    if (server === null) return Promise.resolve();
    const s = server;
    server = null;
    s.closeAllConnections();
    return new Promise((resolve) => s.close(resolve));
  };
  const listen = async () => {
    await closeServer();
    for (;;) {
      const next = createServer(handle);
      await new Promise((resolve) => next.listen(0, '127.0.0.1', resolve));
      const {port} = next.address();
      if (!used.has(port)) {
        used.add(port);
        server = next;
        url = `http://127.0.0.1:${port}/`;
        return;
      }
      await new Promise((resolve) => next.close(resolve));
    }
  };
  await listen();
  return {
    // The site's address: http://127.0.0.1:PORT/, one origin until the next fresh().
    get url() { return url; },
    // Serves the site from a new origin, which the browser has kept nothing of: no service
    // worker, no caches, no stored files.
    fresh: listen,
    hide(name) { hidden.add(name); },
    // The script (text, or null for none) that index.html runs first from now on.
    inject(source) { prelude = source; },
    showAll() { hidden.clear(); },
    // Serves another folder from now on: a new build of the site, as a host's update.
    setRoot(folder) { root = folder; cache.clear(); },
    // The names asked for so far (index.html for the site's own address), in order.
    requests,
    close: closeServer,
  };
}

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
  const server = createServer((req, res) => {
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
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    hide(name) { hidden.add(name); },
    // The script (text, or null for none) that index.html runs first from now on.
    inject(source) { prelude = source; },
    showAll() { hidden.clear(); },
    // Serves another folder from now on: a new build of the site, as a host's update.
    setRoot(folder) { root = folder; cache.clear(); },
    // The names asked for so far (index.html for the site's own address), in order.
    requests,
    close() { return new Promise((resolve) => server.close(resolve)); },
  };
}

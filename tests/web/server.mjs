// The site on localhost, as a static host serves it: gzip for the files that gain from it,
// when the browser asks for it. A test can hide files to see how the page copes. With
// `isolated` the page is cross-origin isolated, which gives it a finer performance.now().
import {createServer} from 'node:http';
import {readFileSync, existsSync, statSync} from 'node:fs';
import {join, extname, normalize} from 'node:path';
import {gzipSync} from 'node:zlib';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png',
};

export async function serve(root, {isolated = false} = {}) {
  const hidden = new Set();
  const cache = new Map();
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://localhost').pathname)).replace(/^(\.\.[/\\])+/, '');
    const name = path === '/' ? 'index.html' : path.slice(1);
    const file = join(root, name);
    if (hidden.has(name) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404, {'Content-Type': 'text/plain'});
      res.end('not found');
      return;
    }
    let body = readFileSync(file);
    const headers = {'Content-Type': TYPES[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache'};
    if (isolated) {
      headers['Cross-Origin-Opener-Policy'] = 'same-origin';
      headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
    }
    if (/\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      if (!cache.has(file)) cache.set(file, gzipSync(body, {level: 9}));
      const gz = cache.get(file);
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
    showAll() { hidden.clear(); },
    close() { return new Promise((resolve) => server.close(resolve)); },
  };
}

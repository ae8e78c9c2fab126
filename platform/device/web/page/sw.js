// The site's service worker: keeps every file of one build in a cache of its own, named by
// the build's content, so that after one visit the game starts with no network at all. A
// build's files are checked against their digests before the build is kept, and a new build
// takes over only once no page runs an older one (or the one page that does holds its
// program already, see page.js): its files are used together or not at all.
//
// tools/web/site.mjs writes BUILD and FILES when it lays out the site.
'use strict';
const BUILD = '@BUILD@';
// Each file of the build, relative to this worker, and its SHA-256.
const FILES = JSON.parse('@FILES@');
const PREFIX = 'tessarine-';
const CACHE = PREFIX + BUILD;
const SCOPE = new URL(self.registration.scope);
// The path of each file's address, and the file: the scope itself is the page.
const PATHS = new Map(Object.keys(FILES).map((name) => [new URL(name, SCOPE).pathname, name]));
PATHS.set(SCOPE.pathname, 'index.html');

async function sha256(buffer) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', buffer));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

// One file of the build, checked: the copy an earlier build kept when the file has not
// changed, else what the browser's cache has (the page has just fetched most of them), else
// the network's.
async function fetchChecked(name) {
  const url = new URL(name, SCOPE).href;
  const sources = [() => caches.match(url), () => fetch(url, {cache: 'force-cache'}), () => fetch(url, {cache: 'reload'})];
  for (const source of sources) {
    let response;
    try {
      response = await source();
    } catch (err) {
      continue;
    }
    if (!response || !response.ok) continue;
    const body = await response.arrayBuffer();
    if (await sha256(body) !== FILES[name]) continue;
    const type = response.headers.get('Content-Type');
    return new Response(body, {status: 200, headers: type ? {'Content-Type': type} : {}});
  }
  throw new Error(`${name} is not the file of build ${BUILD}`);
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const names = Object.keys(FILES);
    const responses = await Promise.all(names.map(fetchChecked));
    const cache = await caches.open(CACHE);
    await Promise.all(names.map((name, i) => cache.put(new URL(name, SCOPE).href, responses[i])));
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

// A page of an older build that holds its program offers the new build to take over; it
// does when that page is the only one open.
self.addEventListener('message', (event) => {
  if (!event.data || !event.data.takeOver) return;
  event.waitUntil((async () => {
    const pages = await self.clients.matchAll({type: 'window', includeUncontrolled: true});
    if (pages.length <= 1) await self.skipWaiting();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== SCOPE.origin || !PATHS.has(url.pathname)) return;
  const name = PATHS.get(url.pathname);
  event.respondWith((async () => {
    const kept = await (await caches.open(CACHE)).match(new URL(name, SCOPE).href);
    return kept || fetch(request);
  })());
});

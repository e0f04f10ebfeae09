// The page's service worker: keeps the page's files so that the game starts and plays without a
// network after the first visit. Each build stamps its own version below (a digest of the files
// it serves), so a new build is a new worker: it fetches the new files into a cache of its own
// while the old one serves, takes over, and drops the old cache; the page loaded after that is
// the new build, every file of it from the same build.
'use strict';
const kVersion = '@FARMHOP_PAGE_VERSION@';
const kCache = `farmhop-${kVersion}`;
const kFiles = ['index.html', 'farmhop-page.js', 'farmhop.js', 'farmhop.wasm', 'farmhop.data',
                'manifest.webmanifest', 'icon.png'];

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(kCache);
    // Asked of the server again ('no-cache'): never an older build from the browser's own cache;
    // a server that answers "not modified" sends nothing it sent before.
    await cache.addAll(kFiles.map((f) => new Request(f, { cache: 'no-cache' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('farmhop-') && name !== kCache) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The file of this build a request asks for: the page itself (the folder, index.html, with any
// options after '?'), or one of the files beside it; null for anything else.
function pageFile(request) {
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  const name = url.pathname.slice(scope.pathname.length);
  if (request.mode === 'navigate') return name === '' || name === 'index.html' ? 'index.html' : null;
  return kFiles.includes(name) && url.search === '' ? name : null;
}

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  const name = pageFile(event.request);
  if (!name) return;
  event.respondWith((async () => {
    const cached = await (await caches.open(kCache)).match(name);
    return cached || fetch(event.request);
  })());
});

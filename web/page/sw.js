// The offline cache: every file of the page is kept at the first visit, and
// afterwards served from the cache, so the game starts without a network.
// The loader puts what the page fetched into the cache before it sets this
// worker up, so a first visit fetches only what the page did not (the icons,
// the manifest). A new build brings a new list and a new name (it follows
// the files' bytes: an unchanged build keeps it, and costs nothing).
'use strict';
var CACHE = 'five-keys-@VERSION@';
var FILES = @FILES@;
var matching = { ignoreSearch: true, ignoreVary: true };

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return Promise.all(FILES.map(function (f) {
      return cache.match(f, matching).then(function (hit) {
        if (hit) return null;
        // Asked again of the server, never taken from the browser's cache
        // unasked: it may hold an older build's file.
        return fetch(new Request(f, { cache: 'no-cache' })).then(function (response) {
          if (!response.ok) throw new Error(f + ': ' + response.status);
          return cache.put(f, response);
        });
      });
    }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) {
      return n.indexOf('five-keys-') === 0 && n !== CACHE;
    }).map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

// The page's folder and its index.html are one file, kept as the folder.
var scope = new URL('./', self.location.href).href;
function kept(url) {
  var u = new URL(url);
  u.search = '';
  u.hash = '';
  return u.href === scope + 'index.html' ? scope : u.href;
}

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(kept(request.url), matching).then(function (hit) {
      return hit || fetch(request);
    });
  }));
});

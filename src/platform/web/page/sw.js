// Keeps the page's files for offline play. The hashed files never change under their names, so
// they come from the cache; the page itself is asked of the network first, so that a new build is
// seen on the next visit, and comes from the cache when there is no network.
'use strict';

// This build's files (filled in by scripts/web); a new build is a new worker with a new list.
var build = @build@;
var files = @list@;
var cacheName = 'tessel-' + build;

self.addEventListener('install', function (event) {
  event.waitUntil(
    caches
      .open(cacheName)
      .then(function (cache) {
        return cache.addAll(files);
      })
      .then(function () {
        return self.skipWaiting();
      }),
  );
});

self.addEventListener('activate', function (event) {
  event.waitUntil(
    caches
      .keys()
      .then(function (names) {
        return Promise.all(
          names
            .filter(function (name) {
              return name.indexOf('tessel-') === 0 && name !== cacheName;
            })
            .map(function (name) {
              return caches.delete(name);
            }),
        );
      })
      .then(function () {
        return self.clients.claim();
      }),
  );
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(
      fetch(request)
        .then(function (response) {
          if (!response.ok) return response;
          var copy = response.clone();
          caches.open(cacheName).then(function (cache) {
            cache.put('./', copy);
          });
          return response;
        })
        .catch(function () {
          return caches.match('./', { cacheName: cacheName });
        }),
    );
    return;
  }
  event.respondWith(
    caches.match(request, { cacheName: cacheName, ignoreSearch: true }).then(function (cached) {
      return cached || fetch(request);
    }),
  );
});

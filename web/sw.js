// Keeps the page for use offline: the build's files in a cache named after the build, served
// from there; a new build's worker fills its own cache and removes the others.
const Build = "@BUILD@";
const Cache = `demobivista-${Build}`;
const Files = ["./", "./index.html", "./style.css", "./demobivista.js", "./kvzengine.js",
  "./kvzworker.js", "./kvzcore.mjs", "./kvzcore.wasm", "./kvzcore-simd.mjs", "./kvzcore-simd.wasm",
  "./manifest.webmanifest", "./icon-192.png", "./icon-512.png"];

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(Cache);
    await cache.addAll(Files.map((file) => new Request(file, { cache: "reload" })));
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name !== Cache && name.startsWith("demobivista-"))
        await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== location.origin)
    return;
  event.respondWith((async () => {
    const cache = await caches.open(Cache);
    return (await cache.match(request, { ignoreSearch: true })) ?? fetch(request);
  })());
});

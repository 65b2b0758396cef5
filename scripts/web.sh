#!/usr/bin/env bash
# The program as a web page: the core in WebAssembly (emscripten) with the page around it.
#   scripts/web.sh             builds it into build-web/site and serves it on 127.0.0.1
#                              (PORT, default 8000) for a browser to open
#   scripts/web.sh build DIR   only builds it into DIR: the page, its scripts, the WebAssembly
#                              module with and without SIMD, the manifest with its icons and
#                              the service worker that keeps them all for use offline
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

mode=serve
site=build-web/site
if [ "${1:-}" = build ]; then
  mode=build
  site=${2:?usage: scripts/web.sh build DIR}
fi

bash scripts/install-deps.sh emscripten node-acorn nodejs python3 librsvg2-bin >&2

# emscripten's JavaScript optimiser needs acorn, which Debian puts outside node's own path.
acorn=$(dpkg -L node-acorn | grep -m1 '/acorn/package.json$')
export NODE_PATH=$(dirname "$(dirname "$acorn")")${NODE_PATH:+:$NODE_PATH}
# Debian freezes its own cache; ours is writable, so the system libraries get built once.
export EM_CACHE=$root/build-web/em-cache EM_FROZEN_CACHE=
export EMCC_CORES=${EMCC_CORES:-${DEMOBIVISTA_JOBS:-8}}
mkdir -p "$EM_CACHE"

# The module twice: as it is, and with WebAssembly's SIMD for the browsers that have it.
emcmake cmake -S src/web -B build-web/wasm -DCMAKE_BUILD_TYPE=Release \
  -DDEMOBIVISTA_WERROR="${DEMOBIVISTA_WERROR:-OFF}" >/dev/null
cmake --build build-web/wasm -j"${DEMOBIVISTA_JOBS:-8}" --target kvzcore >&2
emcmake cmake -S src/web -B build-web/wasm-simd -DCMAKE_BUILD_TYPE=Release \
  -DDEMOBIVISTA_WEB_SIMD=ON -DDEMOBIVISTA_WERROR="${DEMOBIVISTA_WERROR:-OFF}" >/dev/null
cmake --build build-web/wasm-simd -j"${DEMOBIVISTA_JOBS:-8}" --target kvzcore >&2

mkdir -p "$site"
cp web/index.html web/style.css web/demobivista.js web/kvzengine.js web/kvzworker.js \
  web/manifest.webmanifest "$site"/
cp build-web/wasm/kvzcore.mjs build-web/wasm/kvzcore.wasm "$site"/
cp build-web/wasm-simd/kvzcore-simd.mjs build-web/wasm-simd/kvzcore-simd.wasm "$site"/
for size in 192 512; do
  rsvg-convert -w $size -h $size data/icons/demobivista.svg -o "$site/icon-$size.png"
done
# The service worker's cache is named after the build, so that a new build replaces it.
bash scripts/web-worker.sh "$site"
echo "Built the page into $site" >&2

if [ "$mode" = serve ]; then
  port=${PORT:-8000}
  echo "Open http://127.0.0.1:$port/ (Ctrl+C stops the server)" >&2
  cd "$site"
  exec python3 -m http.server "$port" --bind 127.0.0.1
fi

#!/usr/bin/env bash
# Builds the web page and tests it in headless chromium against the core run natively; checks
# the page's size, runs the core's golden record under node, and reports the page's timings
# beside the native ones.
#   KVZ_WEB_SCREENSHOT=docs/screenshot-web.png KVZ_WEB_PHONE_SCREENSHOT=docs/screenshot-web-phone.png \
#     bash scripts/test-web.sh   also takes the screenshots
#   DEMOBIVISTA_JOBS=4 bash scripts/test-web.sh   builds with 4 jobs (8 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/install-deps.sh emscripten node-acorn nodejs chromium python3 libbenchmark-dev
command -v npm >/dev/null || bash scripts/install-deps.sh npm

echo "== native reference"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"${DEMOBIVISTA_JOBS:-8}" --target kvz_web_reference kvz_web_bench >/dev/null

echo "== page"
site=build-web/site
rm -rf "$site"
bash scripts/web.sh build "$site"
ls -l "$site" | awk 'NR > 1 { printf "  %8d  %s\n", $5, $9 }'
# The page itself under 1 MB; with its icons and the service worker under 1.5 MB.
page=$(cd "$site" && find . -type f ! -name 'icon-*' ! -name sw.js -exec cat {} + | wc -c)
total=$(cd "$site" && find . -type f -exec cat {} + | wc -c)
echo "  $page bytes without the icons and the service worker, $total in all"
if [ "$page" -ge 1048576 ] || [ "$total" -ge 1572864 ]; then
  echo "The page's files take $page bytes (1 MB at most) and $total with the icons and the" \
    "service worker (1.5 MB at most)" >&2
  exit 1
fi

echo "== golden record under node"
if [ -d tests/golden ] && [ -f tests/golden/core.golden ]; then
  acorn=$(dpkg -L node-acorn | grep -m1 '/acorn/package.json$')
  export NODE_PATH=$(dirname "$(dirname "$acorn")") EM_CACHE=$root/build-web/em-cache EM_FROZEN_CACHE=
  export EMCC_CORES=${EMCC_CORES:-${DEMOBIVISTA_JOBS:-8}}
  # Both modules' builds: without and with SIMD.
  for wasm in wasm wasm-simd; do
    cmake --build build-web/$wasm -j"${DEMOBIVISTA_JOBS:-8}" --target golden_record >/dev/null
    node --no-experimental-fetch build-web/$wasm/golden/golden_record.js >build-web/core.golden
    if cmp build-web/core.golden tests/golden/core.golden; then
      echo "  $wasm: identical to tests/golden/core.golden"
    else
      diff <(head -c 20000 build-web/core.golden) <(head -c 20000 tests/golden/core.golden) | head -20 >&2 || true
      echo "The golden record under node ($wasm) differs from tests/golden/core.golden" >&2
      exit 1
    fi
  done
else
  echo "  skipped: tests/golden/core.golden is not there yet"
fi

echo "== browser"
(cd tests/web && { [ -d node_modules/puppeteer-core ] && [ -d node_modules/axe-core ] ||
  npm ci --no-audit --no-fund --loglevel=error; })
export KVZ_WEB_SITE=$root/$site
export KVZ_WEB_REFERENCE=$root/build/src/web/kvz_web_reference
export KVZ_WEB_TIMINGS=$root/build-web/timings.json
export KVZ_WEB_NATIVE_BENCH=$root/build/src/web/kvz_web_bench
rm -f "$KVZ_WEB_TIMINGS"
for shot in KVZ_WEB_SCREENSHOT KVZ_WEB_PHONE_SCREENSHOT; do
  if [ -n "${!shot:-}" ]; then
    export "$shot=$(realpath -m "${!shot}")"
  fi
done
(cd tests/web && node --test page.test.mjs)

# "Paired press by press": each press at 10^6 points in the browser, from the click to the picture
# in the page, over the mean of the same press run natively just before and just after it, after
# one untimed press of each button (the timings in tests/web/page.test.mjs tell why).
echo "== timings: browser beside the native core (benchmark), medians (minimums)"
./build/src/web/kvz_web_bench --benchmark_format=json --benchmark_repetitions=7 \
  >build-web/native.json 2>/dev/null
node - "$KVZ_WEB_TIMINGS" build-web/native.json <<'JS'
const fs = require("fs");
const [browserFile, nativeFile] = process.argv.slice(2);
const browser = JSON.parse(fs.readFileSync(browserFile, "utf8"));
const runs = {};
for (const b of JSON.parse(fs.readFileSync(nativeFile, "utf8")).benchmarks) {
  if (b.run_type !== "iteration") continue;
  const [, kind, points] = b.run_name.match(/BM_Web(?:Axis\/)?(\w+?)\/(\d+)$/) || [];
  if (kind) (runs[`${kind}/${points}`] ||= []).push(b.real_time);
}
const Median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(2)} ms`;
for (const points of Object.keys(browser))
  for (const [name, t] of Object.entries(browser[points])) {
    const own = runs[`${name}/${points}`];
    const median = own && Median(own), min = own && Math.min(...own);
    console.log(`  ${name.padEnd(5)} ${String(points).padStart(7)} points: browser ` +
      `${ms(t.Click)} (${ms(t.MinClick)}) from the click, ${ms(t.Handler)} (${ms(t.MinHandler)}) ` +
      `in the handler; native ${own ? `${ms(median)} (${ms(min)})` : "?"}` +
      (own ? `; ratio ${(t.Click / median).toFixed(1)} (${(t.MinClick / min).toFixed(1)})` : "") +
      (t.PairedRatio ? `; paired press by press ${t.PairedRatio.toFixed(1)}` : ""));
  }
JS

#!/usr/bin/env bash
# Writes the golden record of the core anew from the current build. Run it only when a change
# is meant to change the core's results, and say in the commit message why they changed.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target golden_record
./build/tests/golden/golden_record >tests/golden/core.golden
echo "tests/golden/core.golden: $(wc -l <tests/golden/core.golden) lines, $(wc -c <tests/golden/core.golden) bytes"

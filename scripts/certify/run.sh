#!/usr/bin/env bash
# Checks the trigonometry's tables and its certified error bound, as CI does:
#  1. scripts/trig-tables.py writes the tables anew; clang-formatted, they must be
#     src/core/KVZTrigTables.h byte for byte;
#  2. a search against MPFR over each reduction range (scripts/certify/worst.cpp) finds the
#     largest error it can, the arguments nearest a multiple of pi/2 included;
#  3. Sollya and Gappa bound the error of each range (scripts/certify/certify.py), which must
#     stay within ExtendedTrigError (src/core/KVZTrig.h) and above what the search found.
#   bash scripts/certify/run.sh [SAMPLES per range, default 500000]
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/install-deps.sh sollya gappa libmpfr-dev libgmp-dev python3-mpmath clang-format
samples="${1:-500000}"
python=python3
"$python" -c 'import mpmath' 2>/dev/null || python=/usr/bin/python3
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

"$python" scripts/trig-tables.py "$tmp/tables.h"
clang-format --assume-filename=src/core/KVZTrigTables.h <"$tmp/tables.h" >"$tmp/formatted.h"
if ! cmp -s "$tmp/formatted.h" src/core/KVZTrigTables.h; then
  echo "scripts/trig-tables.py no longer writes src/core/KVZTrigTables.h:" >&2
  diff "$tmp/formatted.h" src/core/KVZTrigTables.h >&2 || true
  exit 1
fi
echo "src/core/KVZTrigTables.h: as scripts/trig-tables.py writes it"

g++ -std=c++20 -O2 -ffp-contract=off -Isrc/core scripts/certify/worst.cpp src/core/KVZTrig.cpp \
  -lmpfr -lgmp -o "$tmp/worst"
"$python" scripts/certify/certify.py --hardest "$tmp/hardest.txt"
"$tmp/worst" "$samples" "$tmp/hardest.txt" | tee "$tmp/measured.txt"
"$python" scripts/certify/certify.py --jobs "${DEMOBIVISTA_JOBS:-$(nproc)}" \
  --measured "$tmp/measured.txt"

#!/usr/bin/env bash
# Installs the Debian packages that are missing (apt-get, through sudo when not root), builds
# everything and runs the whole test suite. DEMOBIVISTA_WERROR=ON makes warnings errors.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DDEMOBIVISTA_WERROR="${DEMOBIVISTA_WERROR:-OFF}"
cmake --build build -j"$(nproc)"
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" ctest --test-dir build --output-on-failure -j"$(nproc)"

#!/usr/bin/env bash
# Writes the service worker into a built page's folder, its cache named after the contents of
# every file it keeps (the list in web/sw.js, "./" being index.html), so that a new build that
# changes any of them, a WebAssembly module alone included, replaces the cached page.
#   scripts/web-worker.sh DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
site=${1:?usage: scripts/web-worker.sh DIR}

files=$(sed -n '/^const Files = \[/,/\];/p' "$root/web/sw.js" | grep -o '"\./[^"]*"' | tr -d '"' |
  sed 's|^\./$|./index.html|' | sort -u)
if [ -z "$files" ]; then
  echo "web/sw.js lists no files" >&2
  exit 1
fi
build=$(cd "$site" && for file in $files; do
  [ -f "$file" ] || { echo "the page has no $file" >&2; exit 1; }
  printf '%s %s\n' "$(sha256sum <"$file" | cut -c1-64)" "$file"
done | sha256sum | cut -c1-16)
sed "s/@BUILD@/$build/" "$root/web/sw.js" >"$site/sw.js"

#!/usr/bin/env bash
# Builds the Debian package from a configured build folder and checks what it holds, that lintian
# finds no error or warning in it, and that an install's AppStream metadata validates.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$1
for tool in lintian appstreamcli; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing: bash scripts/install-deps.sh installs it"
    exit 1
  fi
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/demobivista_*.deb)
contents=$(dpkg-deb --contents "$deb")
status=0
app_id=io.github.demobivista.DemoBivista
for path in ./usr/bin/demobivista \
            ./usr/share/applications/$app_id.desktop \
            ./usr/share/metainfo/$app_id.metainfo.xml \
            ./usr/share/icons/hicolor/scalable/apps/demobivista.svg \
            ./usr/share/icons/hicolor/48x48/apps/demobivista.png \
            ./usr/share/icons/hicolor/128x128/apps/demobivista.png \
            ./usr/share/man/man1/demobivista.1.gz \
            ./usr/share/doc/demobivista/copyright \
            ./usr/share/doc/demobivista/changelog.gz; do
  if ! grep -q " $path\$" <<<"$contents"; then
    echo "missing from the package: $path"
    status=1
  fi
done
if grep -q -E 'tests|bench|include/' <<<"$contents"; then
  echo "the package holds files it should not:"
  grep -E 'tests|bench|include/' <<<"$contents"
  status=1
fi
depends=$(dpkg-deb -f "$deb" Depends)
for dependency in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins; do
  if ! grep -q "$dependency" <<<"$depends"; then
    echo "Depends lacks $dependency: $depends"
    status=1
  fi
done
echo "$(basename "$deb"): Depends: $depends"

# The changelog's latest entry is the package's version.
mkdir "$out/deb"
dpkg-deb -x "$deb" "$out/deb"
version=$(dpkg-deb -f "$deb" Version)
latest=$(zcat "$out/deb/usr/share/doc/demobivista/changelog.gz" | head -n 1)
if [[ $latest != "demobivista ($version) "* ]]; then
  echo "the changelog's latest entry is not version $version: $latest"
  status=1
fi

# Overrides, if any, are installed in the package, and lintian honours them there; each one says
# why in a comment just above it.
overrides=$out/deb/usr/share/lintian/overrides/demobivista
if [ -f "$overrides" ] &&
   awk '!/^#/ && NF && prev !~ /^#/ { bad = 1 } { prev = $0 } END { exit !bad }' "$overrides"; then
  echo "a lintian override has no comment above it:"
  cat "$overrides"
  status=1
fi
if ! lintian --fail-on error,warning "$deb" 2>"$out/lintian.err"; then
  echo "lintian reports errors or warnings (above)"
  status=1
fi
grep -v 'running with root privileges' "$out/lintian.err" || true

# What cmake --install puts in place: the metadata valid, and the desktop entry it launches there.
cmake --install "$build" --prefix "$out/root" >/dev/null
if ! appstreamcli validate-tree --no-net "$out/root"; then
  status=1
fi
exit $status

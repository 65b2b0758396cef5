#!/usr/bin/env bash
# Builds the Debian package from a configured build folder and checks what it holds.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/demobivista_*.deb)
contents=$(dpkg-deb --contents "$deb")
status=0
for path in ./usr/bin/demobivista \
            ./usr/share/applications/demobivista.desktop \
            ./usr/share/icons/hicolor/scalable/apps/demobivista.svg \
            ./usr/share/icons/hicolor/48x48/apps/demobivista.png \
            ./usr/share/icons/hicolor/128x128/apps/demobivista.png; do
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
exit $status

#!/usr/bin/env bash
# scripts/install-deps.sh waits while another package manager holds a lock: the package lists'
# (which apt-get update fails on at once) and dpkg's frontend lock. apt runs in a sandbox of its
# own: a copy of this machine's package database, no package source and no hooks, so nothing is
# fetched, installed or changed on the machine; dpkg-query sees an empty database there, so the
# script asks apt for every package. Root only (apt is then run without sudo); exit 77 = skipped.
# Usage: install_deps_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
if [ "$(id -u)" -ne 0 ] || ! command -v python3 >/dev/null; then
  echo "needs root and python3"
  exit 77
fi
box=$(mktemp -d)
holder=
trap '[ -z "$holder" ] || kill "$holder" 2>/dev/null; rm -rf "$box"' EXIT

mkdir -p "$box"/state/lists/partial "$box"/cache/archives/partial "$box"/dpkg/updates \
         "$box"/sources.list.d "$box"/log "$box"/empty
cp /var/lib/dpkg/status "$box"/dpkg/status
: >"$box"/empty/status
cat >"$box"/apt.conf <<EOF
Dir::State "$box/state";
Dir::State::status "$box/dpkg/status";
Dir::Cache "$box/cache";
Dir::Etc::sourcelist "/dev/null";
Dir::Etc::sourceparts "$box/sources.list.d";
Dir::Log "$box/log";
#clear APT::Update::Pre-Invoke;
#clear APT::Update::Post-Invoke;
#clear APT::Update::Post-Invoke-Success;
#clear DPkg::Pre-Invoke;
#clear DPkg::Post-Invoke;
EOF
export APT_CONFIG=$box/apt.conf DPKG_ADMINDIR=$box/empty

# Holds a lock as apt and dpkg take theirs (fcntl, not flock) for a few seconds, and says so
# once it has it.
hold() {
  python3 -c 'import fcntl, sys, time
f = open(sys.argv[1], "w")
fcntl.lockf(f, fcntl.LOCK_EX)
print("held", flush=True)
time.sleep(3)' "$1" >"$box/held" &
  holder=$!
  until [ -s "$box/held" ]; do sleep 0.1; done
}

status=0
for lock in state/lists/lock dpkg/lock-frontend; do
  rm -f "$box/held"
  hold "$box/$lock"
  if bash "$source_dir/scripts/install-deps.sh" >"$box/out" 2>&1; then
    echo "waited for $lock"
  else
    echo "install-deps.sh failed while $lock was held:"
    cat "$box/out"
    status=1
  fi
  wait "$holder" || true
  holder=
done
exit $status

#!/bin/sh
# Installs npm dotenv 16 under the folder named by the first argument, once; npm is the second argument.
# Several tests may ask at the same time, so one installs while the others wait. When the registry cannot be
# reached it exits 3 and leaves a note, so that later tests give up at once; removing the note (./test does)
# tries again.
set -eu
prefix=$1
npm=$2
mkdir -p "$prefix"
exec 9>"$prefix/.install-lock"
flock 9
[ -f "$prefix/node_modules/dotenv/package.json" ] && exit 0
[ -f "$prefix/install-failed" ] && exit 3
if ! "$npm" install --prefix "$prefix" --no-audit --no-fund --no-save --silent --fetch-retries=1 \
    --fetch-timeout=30000 dotenv@16 >"$prefix/install.log" 2>&1; then
    touch "$prefix/install-failed"
    exit 3
fi

#!/bin/sh
# Installs npm dotenv 16 under the folder named by the first argument, once; npm is the second argument.
# The package comes from the project's own copy of its published tarball (tests/support/npm), without the
# registry: a machine that cannot reach it, or reaches it only through a proxy it does not trust, still runs
# every reader. Several tests may ask at the same time, so one installs while the others wait. A failed install
# exits 3 and leaves a note, so that later tests give up at once; removing the note (./test does) tries again.
set -eu
prefix=$1
npm=$2
tarball=$(dirname "$0")/npm/dotenv-16.6.1.tgz
mkdir -p "$prefix"
exec 9>"$prefix/.install-lock"
flock 9
[ -f "$prefix/node_modules/dotenv/package.json" ] && exit 0
[ -f "$prefix/install-failed" ] && exit 3
if ! "$npm" install --offline --prefix "$prefix" --no-audit --no-fund --no-save --silent "$tarball" \
    >"$prefix/install.log" 2>&1; then
    touch "$prefix/install-failed"
    exit 3
fi

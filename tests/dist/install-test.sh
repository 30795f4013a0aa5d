#!/usr/bin/env bash
# The install step of a build configured with the prefix /usr puts the PAM service file into /etc/pam.d,
# where PAM reads it, and nowhere under /usr. Only the project's configure runs (no compile): the program
# itself is left out, and the PAM file needs nothing built.
set -euo pipefail

source_dir=$1
generator=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
    echo "install test: $1" >&2
    exit 1
}

cmake -S "$source_dir" -B "$work/build" -G "$generator" -DCMAKE_INSTALL_PREFIX=/usr -DQUORVEL_BUILD_TESTS=OFF \
    -DQUORVEL_BUILD_BENCH=OFF -DQUORVEL_BUILD_APP=OFF >"$work/configure.log" 2>&1 ||
    fail "the configure failed: $(cat "$work/configure.log")"
DESTDIR="$work/root" cmake --install "$work/build" >"$work/install.log" 2>&1 ||
    fail "the install failed: $(cat "$work/install.log")"

installed=$(cd "$work/root" && find . -type f | sort)
[ "$installed" = "./etc/pam.d/quorvel" ] || fail "installed, instead of ./etc/pam.d/quorvel alone: $installed"
cmp -s "$source_dir/dist/pam/quorvel" "$work/root/etc/pam.d/quorvel" ||
    fail "the installed PAM file differs from dist/pam/quorvel"
echo "install test passed"

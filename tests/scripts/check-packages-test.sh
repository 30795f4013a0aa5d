#!/usr/bin/env bash
# scripts/check-packages.sh passes a cache whose files come from listed packages or ones they pull in, and
# fails, naming the package, on a cache that names a file of a package installed here but outside the list.
# The fixtures are written at run time from what dpkg says is installed, so they hold on any machine that
# ./test has set up.
set -euo pipefail

check=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/check-packages.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
    echo "check-packages test: $1" >&2
    exit 1
}
# The first path of the package that matches the pattern, or nothing.
path_of() {
    local files
    files=$(dpkg-query -L "$1") || fail "$1 is not installed"
    grep -m 1 -E "$2" <<<"$files" || true
}
# As path_of, for a path the test needs.
needed_path_of() {
    local path
    path=$(path_of "$1" "$2")
    [ -n "$path" ] || fail "$1 has no file matching $2"
    echo "$path"
}

json=$(needed_path_of nlohmann-json3-dev '/cmake/nlohmann_json$')
secret=$(needed_path_of libsecret-1-dev '/libsecret-1\.so$')
glib=$(needed_path_of libglib2.0-dev '/libglib-2\.0\.so$')
# dpkg knows some files by their path before /usr was merged.
pam=$(path_of libpam0g '^/lib/.*/libpam\.so\.0$')
wrapper=$(needed_path_of libpam-wrapper '/cmake/pam_wrapper$')
{
    echo "# A listed package of no architecture, a listed one of this architecture, one they pull in,"
    echo "# a folder many packages share, and entries the check leaves alone."
    echo "nlohmann_json_DIR:PATH=$json"
    echo "pkgcfg_lib_LIBSECRET_secret-1:FILEPATH=$secret"
    echo "pkgcfg_lib_LIBSECRET_glib-2.0:FILEPATH=$glib"
    echo "ICU_INCLUDE_DIR:PATH=/usr/include"
    echo "XKB_INCLUDE_DIR:PATH=XKB_INCLUDE_DIR-NOTFOUND"
    echo "quorvel_build_DIR:PATH=$work"
    echo "CMAKE_INSTALL_PREFIX:PATH=/usr/local"
    echo "PAM_LIBRARY:FILEPATH=/usr/lib/no-such-library.so"
    if [ -n "$pam" ] && [ -e "/usr$pam" ]; then
        echo "pkgcfg_lib_PAM_pam:FILEPATH=/usr$pam"
    fi
} >"$work/listed.txt"

# Each run: the fixture, the list, the status expected, and a pattern its messages must match ("" for none).
run() {
    local status=0
    "$check" "$1" "$2" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq "$3" ] || fail "$(basename "$1") against $2 ended with $status, not $3: $(cat "$work/err")"
    if [ -z "$4" ]; then
        [ ! -s "$work/err" ] || fail "$(basename "$1") against $2 said: $(cat "$work/err")"
    else
        grep -q -E "$4" "$work/err" || fail "$(basename "$1") against $2 did not say /$4/: $(cat "$work/err")"
        [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$(basename "$1") against $2 named more: $(cat "$work/err")"
    fi
}

run "$work/listed.txt" TEST_PACKAGES 0 ""
run "$work/listed.txt" BUILD_PACKAGES 0 ""

# pam_wrapper is among the test packages only, and no package of the build list pulls it in.
cp "$work/listed.txt" "$work/outside.txt"
echo "pam_wrapper_DIR:PATH=$wrapper" >>"$work/outside.txt"
run "$work/outside.txt" TEST_PACKAGES 0 ""
run "$work/outside.txt" BUILD_PACKAGES 1 \
    "/cmake/pam_wrapper \(CMake's pam_wrapper_DIR\) comes from libpam-wrapper, which BUILD_PACKAGES"

run "$work/none.txt" TEST_PACKAGES 2 "no CMake cache at"
run "$work/listed.txt" NO_SUCH_PACKAGES 2 "has no list NO_SUCH_PACKAGES"
echo "check-packages test passed"

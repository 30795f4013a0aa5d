#!/usr/bin/env bash
# Fails when the build found a file of a Debian package that scripts/common.sh neither lists nor pulls in,
# since a fresh machine would not have it. It reads the CMake cache's find_package folders (*_DIR) and
# pkg-config libraries (pkgcfg_lib_*) under /usr, and follows only Depends and PreDepends, as the install
# leaves recommended packages out.
#
# Usage: scripts/check-packages.sh [CMakeCache.txt [LIST]]; LIST names an array of scripts/common.sh
# (TEST_PACKAGES, which holds the build's list too, unless given).
set -euo pipefail
scripts=$(dirname "$0")
source "$scripts/common.sh"
# Lists of names and paths are split on spaces below, never expanded as patterns.
set -f

cache=${1:-$scripts/../build/test/CMakeCache.txt}
list=${2:-TEST_PACKAGES}
[ -r "$cache" ] || { echo "check-packages: no CMake cache at $cache" >&2; exit 2; }
[[ "$(declare -p "$list" 2>/dev/null)" == "declare -a"* ]] ||
    { echo "check-packages: scripts/common.sh has no list $list" >&2; exit 2; }
declare -n listed=$list

# "entry<TAB>path" for each file or folder the build took from the system.
mapfile -t found < <(sed -nE 's/^([A-Za-z0-9_.+-]+_DIR):PATH=(\/usr\/.*)$/\1\t\2/p;
    s/^(pkgcfg_lib_[^:]+):FILEPATH=(\/usr\/.*)$/\1\t\2/p' "$cache" | sort -u -t$'\t' -k2,2)
[ ${#found[@]} -gt 0 ] || exit 0

# dpkg records some files under /lib or /bin, which /usr merges; and a found path may be a link. So each path
# is asked for as found, resolved, and without /usr in front, all in one call.
declare -A forms=() candidates=()
for line in "${found[@]}"; do
    path=${line#*$'\t'}
    resolved=$(readlink -f -- "$path" || echo "$path")
    forms[$path]="$path $resolved ${path#/usr} ${resolved#/usr}"
    for form in ${forms[$path]}; do
        [[ $form == /* ]] && candidates[$form]=1
    done
done
# Lines "owner, owner:arch: path"; a diverted file also gets "diversion by ..." lines, which name no owner.
declare -A owners=()
while IFS= read -r line; do
    [[ $line == "diversion by "* ]] && continue
    owned=${line##*: }
    names=${line%: *}
    owners[$owned]="${owners[$owned]:-} ${names//,/ }"
done < <(dpkg-query -S "${!candidates[@]}" 2>/dev/null || true)

# The packages the lists pull in. apt-cache prints each package it reaches, then its dependencies: an
# alternative that has a further one after it starts with "|", a virtual package is in angle brackets, and
# the packages that provide a dependency follow it, indented further. apt takes the first alternative it
# can install, and for a virtual package one of its providers, which may be any of them.
closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
    --no-enhances "${listed[@]}" | awk '
    function bare(name) { gsub(/[<>]/, "", name); sub(/:.*/, "", name); return name }
    # Ends the alternatives of the current dependency: the first real package, else the providers of the
    # first virtual one that has some.
    function close_group(   i) {
        for (i = 1; i <= count; ++i) {
            if (real[i]) { edges[package] = edges[package] " " names[i]; break }
            if (providers[i] != "") { edges[package] = edges[package] providers[i]; break }
        }
        count = 0
    }
    /^[^ ]/ { close_group(); package = bare($1); open = 0; next }
    /^ [ |](Pre)?Depends: / {
        if (!open) close_group()
        ++count
        real[count] = $2 !~ /^</
        names[count] = bare($2)
        providers[count] = ""
        open = substr($0, 2, 1) == "|"
        next
    }
    /^    / { providers[count] = providers[count] " " bare($1); next }
    /^ / { if (!open) close_group() }
    END {
        close_group()
        n = split(roots, stack, " ")
        for (i = 1; i <= n; ++i) seen[stack[i]] = 1
        while (n > 0) {
            from = stack[n--]
            k = split(edges[from], next_names, " ")
            for (j = 1; j <= k; ++j)
                if (!(next_names[j] in seen)) { seen[next_names[j]] = 1; stack[++n] = next_names[j] }
        }
        for (name in seen) print name
    }' roots="${listed[*]}")
declare -A pulled=()
for name in $closure; do pulled[$name]=1; done

status=0
for line in "${found[@]}"; do
    entry=${line%%$'\t'*}
    path=${line#*$'\t'}
    names=""
    for form in ${forms[$path]}; do
        names+=" ${owners[$form]:-}"
    done
    if [ -z "${names// /}" ]; then
        echo "check-packages: $path (CMake's $entry) belongs to no Debian package" >&2
        status=1
        continue
    fi
    # A folder that several packages share is there when any one of them is.
    missing=()
    ok=0
    for name in $names; do
        name=${name%%:*}
        if [ -n "${pulled[$name]:-}" ]; then ok=1; break; fi
        [[ " ${missing[*]} " == *" $name "* ]] || missing+=("$name")
    done
    if [ "$ok" -eq 0 ]; then
        echo "check-packages: $path (CMake's $entry) comes from ${missing[*]}, which $list in scripts/common.sh neither lists nor pulls in" >&2
        status=1
    fi
done
exit "$status"

#!/usr/bin/env bash
# Fails when a file includes a header of a higher layer, or when the core or the platform layer includes Qt.
# The layers, lowest first: support < model < auth, storage, dotenv < service, cli < platform < app; inside the
# app: logic < theme < widgets < viewmodel, clipboard, auth < sheets < window < shell (main.cpp ranks with the
# shell, a sub-folder with its folder).
set -euo pipefail
cd "$(dirname "$0")/.."

grep -rnE --include='*.hpp' --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' src |
awk '
function layer(path,   parts, count) {
    count = split(path, parts, "/")
    if (parts[1] == "core") return parts[1] "/" parts[2]
    if (parts[1] == "app") return count == 2 ? "app/shell" : parts[1] "/" parts[2]
    return parts[1]
}
BEGIN {
    rank["core/support"] = 0; rank["core/model"] = 1
    rank["core/auth"] = 2; rank["core/storage"] = 2; rank["core/dotenv"] = 2
    rank["core/service"] = 3; rank["core/cli"] = 3
    rank["platform"] = 4
    rank["app/logic"] = 5; rank["app/theme"] = 6; rank["app/widgets"] = 7
    rank["app/viewmodel"] = 8; rank["app/clipboard"] = 8; rank["app/auth"] = 8
    rank["app/sheets"] = 9; rank["app/window"] = 10; rank["app/shell"] = 11
    failures = 0
}
{
    split($0, fields, ":")
    file = fields[1]; line = fields[2]
    own = layer(substr(file, 5))
    if (!(own in rank)) { print file ": not in a known layer" > "/dev/stderr"; failures++; next }
    if (match($0, /"[^"]+"/)) {
        included = substr($0, RSTART + 1, RLENGTH - 2)
        target = layer(included)
        if (!(target in rank)) {
            print file ":" line ": includes \"" included "\", which names no layer of src/" > "/dev/stderr"; failures++
        } else if (rank[target] > rank[own]) {
            print file ":" line ": " own " includes " target ", a higher layer" > "/dev/stderr"; failures++
        }
    } else if (rank[own] < rank["app/logic"] && $0 ~ /<(Q[A-Za-z]|qt)/) {
        print file ":" line ": the core and the platform layer never include Qt" > "/dev/stderr"; failures++
    }
}
END {
    if (failures > 0) {
        print "Layer check: " failures " include(s) break the layer rules (CONTRIBUTING.md, \"Layers\")." > "/dev/stderr"
        exit 1
    }
    print "Layer check: every include respects the layers."
}'

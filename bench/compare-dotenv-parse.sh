#!/usr/bin/env bash
# Parses one generated 100,000-line .env file (about 4.9 MB) once in a fresh process, with our parser and with
# npm dotenv 16 on node, and prints both throughputs and their ratio, then what bounds our parse from below in
# a fresh process (DotenvParseOnce --floor). Each side runs RUNS times (default 5), each time in a fresh
# process, taking turns so that both see the same load; the run of median throughput is printed.
# BUILD_DIR names a Release build folder (default build/rel; configured and built here when needed).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build/rel}
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build_dir" --parallel 3 --target DotenvParseOnce >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Assignments with URLs and quoted values, an export every tenth line, a comment every tenth line.
awk 'BEGIN {
    for (i = 0; i < 100000; i++) {
        if (i % 10 == 0)
            printf "# Service group %d: shared settings\n", i
        else if (i % 10 == 5)
            printf "export SERVICE_%d_TOKEN=\"value %d abc\"\n", i, i
        else
            printf "SERVICE_%d_URL=https://example.invalid/v1/%d\n", i, i
    }
}' >"$scratch/.env"

npm install --prefix "$scratch/node" --no-audit --no-fund --silent dotenv@16 >/dev/null
cat >"$scratch/parse.js" <<'JS'
const fs = require("fs");
const dotenv = require(process.argv[2]);
const text = fs.readFileSync(process.argv[3], "utf8");
const bytes = Buffer.byteLength(text);
const start = process.hrtime.bigint();
const parsed = dotenv.parse(text);
const seconds = Number(process.hrtime.bigint() - start) / 1e9;
console.log(`${(bytes / 1e6 / seconds).toFixed(1)} MB/s (${bytes} bytes, ${Object.keys(parsed).length} keys, ` +
    `${(seconds * 1e3).toFixed(2)} ms)`);
JS

runs=${RUNS:-5}
for _ in $(seq "$runs"); do
    "$build_dir/bench/DotenvParseOnce" "$scratch/.env" >>"$scratch/ours"
    node "$scratch/parse.js" "$scratch/node/node_modules/dotenv" "$scratch/.env" >>"$scratch/theirs"
    "$build_dir/bench/DotenvParseOnce" --floor "$scratch/.env" >>"$scratch/floor"
done
# The line of median throughput (its first field); for the floor, of median string time.
median() { sort -g -k "$1,$1" "$2" | sed -n "$(((runs + 1) / 2))p"; }
ours=$(median 1 "$scratch/ours")
theirs=$(median 1 "$scratch/theirs")
echo "Quorvel:       $ours"
echo "npm dotenv $(node -p "require('$scratch/node/node_modules/dotenv/package.json').version"): $theirs"
awk -v a="${ours%% *}" -v b="${theirs%% *}" 'BEGIN { printf "ratio: %.1fx\n", a / b }'
echo "floor:         $(median 11 "$scratch/floor")"

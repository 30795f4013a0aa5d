#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a fixed number of inputs from the committed seeds;
# any crash or broken property fails the run. FUZZ_RUNS overrides the number of inputs.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${FUZZ_RUNS:-20000}
build_dir=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVEL_BUILD_FUZZ=ON -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"

# New inputs go to a scratch folder, so the committed seeds stay as they are.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
artifacts="$build_dir/artifacts"
mkdir -p "$artifacts"
for seeds in fuzz/corpus/*/; do
    target=$(basename "$seeds")
    echo "Fuzzing $target ($runs runs)"
    mkdir -p "$scratch/$target"
    "$build_dir/fuzz/$target" -runs="$runs" -seed=1 -max_len=4096 -timeout=10 \
        -artifact_prefix="$artifacts/$target-" -print_final_stats=0 "$scratch/$target" "$seeds" 2>"$scratch/$target.log" || {
        cat "$scratch/$target.log" >&2
        echo "$target failed; the input is in $artifacts" >&2
        exit 1
    }
done

#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs them side by side, each for a fixed number of inputs from its
# committed seeds; any crash or broken property fails the run. FUZZ_RUNS overrides the number of inputs.
set -euo pipefail
cd "$(dirname "$0")/.."

# About a minute of one core per target on a busy machine.
runs=${FUZZ_RUNS:-200000}
build_dir=build/fuzz
targets=()
for seeds in fuzz/corpus/*/; do
    targets+=("$(basename "$seeds")")
done
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVEL_BUILD_FUZZ=ON -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCH=OFF -DQUORVEL_BUILD_APP=OFF >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)" --target "${targets[@]}"

# New inputs go to a scratch folder, so the committed seeds stay as they are.
scratch=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$scratch"' EXIT
artifacts="$build_dir/artifacts"
mkdir -p "$artifacts"
for target in "${targets[@]}"; do
    echo "Fuzzing $target ($runs runs)"
    mkdir -p "$scratch/$target"
    "$build_dir/fuzz/$target" -runs="$runs" -seed=1 -max_len=4096 -timeout=10 \
        -artifact_prefix="$artifacts/$target-" -print_final_stats=0 "$scratch/$target" "fuzz/corpus/$target" \
        2>"$scratch/$target.log" &
    pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
    if ! wait "${pids[$i]}"; then
        cat "$scratch/${targets[$i]}.log" >&2
        echo "${targets[$i]} failed; the input is in $artifacts" >&2
        status=1
    fi
done
pids=()
exit "$status"

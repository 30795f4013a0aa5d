#!/usr/bin/env bash
# Builds the libraries with clang's lock analysis (-Wthread-safety -Werror), so that touching guarded state
# without its lock does not build, and checks that the analysis rejects a known unguarded access.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build/clang
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCH=OFF -DQUORVEL_BUILD_APP=OFF >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)" --target quorvel_core quorvel_platform

if clang++ -std=c++20 -fsyntax-only -Wthread-safety -Werror -Isrc tests/compile-fail/UnguardedAccess.cpp 2>/dev/null; then
    echo "check-thread-safety: an unguarded access compiled; the lock annotations are not in force" >&2
    exit 1
fi
echo "Thread-safety check: the libraries build under clang's lock analysis."

#!/bin/sh
# Builds the fuzz targets with clang, replays the committed corpus of each,
# then fuzzes each for a bounded time (seconds per target: $1, default 10).
# New inputs go to a scratch folder, findings to build/fuzz/findings.
set -e
cd "$(dirname "$0")/.."
seconds="${1:-10}"
tools/deps.sh clang libclang-rt-14-dev cmake make pkg-config liballegro4-dev
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DDEMOS_FUZZ=ON -DDEMOS_BUILD_TESTS=OFF \
   -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/fuzz -j"$(nproc)" --target fuzzers
mkdir -p build/fuzz/findings
status=0
pids=""
for target in fuzz_in_triangle fuzz_collision_rect fuzz_droite fuzz_cercle fuzz_contour; do
   bin="build/fuzz/fuzz/$target"
   corpus="fuzz/corpus/$target"
   scratch="build/fuzz/scratch/$target"
   rm -rf "$scratch" && mkdir -p "$scratch" "$corpus"
   (
      "$bin" -runs=0 "$corpus" >"build/fuzz/$target.replay.log" 2>&1 &&
      "$bin" -max_total_time="$seconds" -print_final_stats=1 \
         -artifact_prefix="build/fuzz/findings/$target-" "$scratch" "$corpus" \
         >"build/fuzz/$target.log" 2>&1
   ) &
   pids="$pids $!"
done
for pid in $pids; do
   wait "$pid" || status=1
done
for target in fuzz_in_triangle fuzz_collision_rect fuzz_droite fuzz_cercle fuzz_contour; do
   runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build/fuzz/$target.log" 2>/dev/null || true)
   echo "$target: ${runs:-?} executions"
done
if [ "$status" -ne 0 ]; then
   echo "fuzzing found a problem: see build/fuzz/*.log and build/fuzz/findings/"
   tail -n 30 build/fuzz/*.log
fi
exit "$status"

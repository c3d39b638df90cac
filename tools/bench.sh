#!/bin/sh
# Builds the benchmarks (Release, build/bench) and runs them: the kernels on
# memory bitmaps, then the programs' pass rate under a private Xvfb. Ends
# with the table of ratios of both. Extra arguments go to the kernels'
# benchmark binary (e.g. --benchmark_filter=contour).
set -e
cd "$(dirname "$0")/.."
tools/deps.sh g++ make cmake pkg-config liballegro4-dev libbenchmark-dev \
   xvfb libx11-dev libxtst-dev
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DDEMOS_BUILD_TESTS=OFF \
   -DDEMOS_BUILD_BENCH=ON >/dev/null
cmake --build build/bench -j"$(nproc)"
out=build/bench/results
mkdir -p "$out"

echo "== kernels"
build/bench/bench/bench_kernels --benchmark_min_time=0.1 --benchmark_repetitions=15 \
   --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
   --benchmark_color=false "$@" | tee "$out/kernels.txt"

echo "== pass rate"
build/bench/bench/bench_pass_rate --rounds=4 --window-ms=1000 | tee "$out/pass_rate.txt"

echo
echo "== summary ($(nproc) cores)"
for f in "$out/kernels.txt" "$out/pass_rate.txt"; do
   sed -n '/^== ratios/,$p' "$f"
done

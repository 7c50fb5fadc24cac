#!/usr/bin/env bash
# Builds the release preset and runs the benchmark suite.
#   bench/run.sh                  every benchmark, figures on the terminal and in build/release/bench.json
#   bench/run.sh --benchmark_filter=Render   any Google Benchmark option is passed on
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
jobs=$(( $(nproc 2>/dev/null || echo 2) < 6 ? $(nproc 2>/dev/null || echo 2) : 6 ))
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target kerravel_bench >/dev/null
export QT_QPA_PLATFORM=offscreen
exec build/release/bin/kerravel_bench \
  --benchmark_min_time=1 \
  --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true \
  --benchmark_out=build/release/bench.json \
  --benchmark_out_format=json \
  "$@"

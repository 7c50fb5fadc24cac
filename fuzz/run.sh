#!/usr/bin/env bash
# Builds the fuzz harnesses with clang (libFuzzer, ASan, UBSan) and runs each for SECONDS, at most
# five at a time. Findings go to fuzz/artifacts/<name>/, the growing corpus to fuzz/corpus/<name>/,
# logs to build/fuzz/logs/. Exits non-zero when a harness found a fault.
#   fuzz/run.sh SECONDS [sft bm cmp pal gpl palimg stripimg settings recipe]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

seconds="${1:?usage: fuzz/run.sh SECONDS [harness...]}"
shift
build=build/fuzz
jobs=5

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKERRAVEL_BUILD_FUZZ=ON -DBUILD_TESTING=OFF -DKERRAVEL_BUILD_BENCH=OFF -DKERRAVEL_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs" --target kerravel_fuzzers
python3 fuzz/make_corpus.py fuzz/corpus >/dev/null

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for exe in "$build"/fuzz/fuzz_*; do
    [ -x "$exe" ] && names+=("${exe##*/fuzz_}")
  done
fi

declare -A maxLen=([sft]=16384 [bm]=16384 [cmp]=90000 [pal]=8192 [gpl]=16384 [palimg]=8192 [stripimg]=8192 [settings]=4096 [recipe]=16384)
declare -A dict=([sft]=sft [bm]=sft [cmp]=cmp [pal]=pal [gpl]=gpl [palimg]=palimg [stripimg]=palimg [settings]=settings [recipe]=recipe)
# Options of one harness beyond the common ones. The image reader is told its strip's size, so no
# single allocation of the image import may come near libFuzzer's common limit.
declare -A extra=([stripimg]="-malloc_limit_mb=16")

scratch="$(mktemp -d "${TMPDIR:-/dev/shm}/kerravel-fuzz-run.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$build/logs"
touch "$scratch/started"
export KERRAVEL_FUZZ_SCRATCH="$scratch"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"
[ -f fuzz/lsan.supp ] && export LSAN_OPTIONS="suppressions=$here/fuzz/lsan.supp:${LSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen

running=0
for name in "${names[@]}"; do
  exe="$build/fuzz/fuzz_$name"
  [ -x "$exe" ] || { echo "no harness fuzz_$name (its code may not exist yet)" >&2; continue; }
  mkdir -p "fuzz/corpus/$name" "fuzz/artifacts/$name"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
           -max_len="${maxLen[$name]:-8192}" -artifact_prefix="fuzz/artifacts/$name/")
  [ -f "fuzz/${dict[$name]:-none}.dict" ] && options+=(-dict="fuzz/${dict[$name]}.dict")
  # shellcheck disable=SC2206
  [ -n "${extra[$name]:-}" ] && options+=(${extra[$name]})
  echo "fuzz_$name: ${seconds}s, log in $build/logs/$name.log"
  "$exe" "${options[@]}" "fuzz/corpus/$name" >"$build/logs/$name.log" 2>&1 &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

status=0
for name in "${names[@]}"; do
  log="$build/logs/$name.log"
  [ -f "$log" ] || continue
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  found=$(find "fuzz/artifacts/$name" -type f -newer "$scratch/started" 2>/dev/null | wc -l)
  printf '%-9s %12s executions, %d finding(s)\n' "$name" "${runs:-?}" "$found"
  [ "$found" -eq 0 ] || status=1
done
exit $status

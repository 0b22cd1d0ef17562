#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs them.
#
#   fuzz/run.sh [SECONDS] [TARGET...]   fuzz each target (all by default) for SECONDS (default 60) over
#                                       a fresh copy of its corpus; fails when a target crashes
#   fuzz/run.sh --smoke [TARGET...]     run each target once over every checked-in corpus file (for CI)
#
# The build folder is build-fuzz next to the sources, or FUZZ_BUILD_DIR. Crash inputs and logs go to
# <build folder>/fuzz-runs/<target>/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
all_targets=(fuzz_argument_line fuzz_connect_string fuzz_schedule fuzz_workbook)

smoke=0
seconds=60
if [[ ${1:-} == --smoke ]]; then
  smoke=1
  shift
elif [[ ${1:-} =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=("${all_targets[@]}")
for target in "${targets[@]}"; do
  [[ -d $root/fuzz/corpus/$target ]] || { echo "unknown fuzz target: $target" >&2; exit 2; }
done

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCLOCKADMIN_FUZZ=ON -DCLOCKADMIN_TESTS=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}"

# A small quarantine keeps fuzz_workbook small; it starts the reader program for every read.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:quarantine_size_mb=16:suppressions=$root/fuzz/asan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0}

failed=()
for target in "${targets[@]}"; do
  runs=$build/fuzz-runs/$target
  mkdir -p "$runs"
  log=$runs/$([[ $smoke == 1 ]] && echo smoke || echo fuzz).log
  # Paths are absolute: fuzz_workbook works in a folder of its own.
  if [[ $smoke == 1 ]]; then
    echo "== $target: checked-in corpus"
    if ! "$build/fuzz/$target" "$root/fuzz/corpus/$target"/* >"$log" 2>&1; then
      failed+=("$target")
    fi
  else
    echo "== $target: ${seconds} s"
    rm -rf "$runs/corpus"
    cp -r "$root/fuzz/corpus/$target" "$runs/corpus"
    mkdir -p "$runs/artifacts"
    if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$runs/artifacts/" "$runs/corpus" >"$log" 2>&1; then
      failed+=("$target")
    fi
    grep -E '^stat::number_of_executed_units|^stat::new_units_added|^inputs on which FreeXL crashed' "$log" || true
  fi
  if [[ " ${failed[*]} " == *" $target "* ]]; then
    echo "FAILED: $target (log: $log)"
    grep -E 'ERROR|invariant broken|Test unit written' "$log" | head -5 || true
  fi
done

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "crashed: ${failed[*]}"
  exit 1
fi
echo "no crash"

#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite twice: the normal build and the
# build under AddressSanitizer and UndefinedBehaviorSanitizer; then the threaded areas under
# ThreadSanitizer, and a smoke run of every fuzz target over its checked-in corpus. Name a preset to run
# only that one (and no fuzz smoke run).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

presets=("$@")
fuzz_smoke=0
[ ${#presets[@]} -gt 0 ] || { presets=(default sanitize tsan); fuzz_smoke=1; }
for preset in "${presets[@]}"; do
  echo "== $preset =="
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done

if [ "$fuzz_smoke" -eq 1 ]; then
  echo "== fuzz smoke run =="
  ./fuzz/run.sh --smoke
fi

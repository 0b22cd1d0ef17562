#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite twice: the normal build and the
# build under AddressSanitizer and UndefinedBehaviorSanitizer. Name a preset to run only that one.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(default sanitize)
for preset in "${presets[@]}"; do
  echo "== $preset =="
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done

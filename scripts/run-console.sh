#!/usr/bin/env bash
# Installs what is missing, builds and starts the console.
set -euo pipefail
echo "The console arrives with a later change; for now ./scripts/test.sh builds and tests what exists."

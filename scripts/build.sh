#!/usr/bin/env bash
# Configures and builds the project (warnings are errors) into build/, as the `release` preset of
# CMakePresets.json says.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-dependencies.sh
cmake --preset release >/dev/null
cmake --build --preset release

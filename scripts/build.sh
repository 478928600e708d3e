#!/usr/bin/env bash
# Configures and builds the project (warnings are errors) into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-dependencies.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOTOLODE_WERROR=ON >/dev/null
cmake --build build

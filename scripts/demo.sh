#!/usr/bin/env bash
# The main job on the bundled sample backups: builds, writes a sample backup root, lists it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
root=build/sample-backups
build/tools/samplegen/fotolode-samples "$root"
echo
echo "== fotolode devices --root $root"
build/cli/fotolode devices --root "$root"

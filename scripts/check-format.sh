#!/usr/bin/env bash
# Fails, naming the files, when a C++ file of the tree is not laid out as .clang-format says. The
# formatter is pinned to clang-format 14 (Debian 12's `clang-format` package), since another
# version lays out the same code differently. Only files git knows of are looked at, so build
# folders and scratch files are left alone.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=${CLANG_FORMAT:-clang-format}
version=$("$formatter" --version)
if [[ "$version" != *"clang-format version 14."* ]]; then
  echo "check-format.sh: needs clang-format 14, found: $version" >&2
  exit 2
fi

# Each file that would change, one a line; the files are looked at in parallel.
mapfile -t differ < <(
  git ls-files -z --cached --others --exclude-standard -- '*.h' '*.hpp' '*.cpp' '*.cc' |
    xargs -0 -r -n 8 -P "$(nproc)" sh -c '
      for file in "$@"; do
        [ -e "$file" ] || continue
        "$0" --style=file --dry-run -Werror "$file" >/dev/null 2>&1 || printf "%s\n" "$file"
      done' "$formatter" |
    sort)

if [ ${#differ[@]} -gt 0 ]; then
  echo "these files are not laid out as .clang-format says (run clang-format -i on them):" >&2
  printf '  %s\n' "${differ[@]}" >&2
  exit 1
fi
echo "every C++ file is laid out as .clang-format says"

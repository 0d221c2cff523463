#!/usr/bin/env bash
# Checks that every C++ source of the tree is formatted as .clang-format says (Debian's
# clang-format, which scripts/setup-debian.sh installs); names each file that is not, and ends
# with exit code 1 then. `clang-format -i FILE` formats one.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path ./build -prune -o -path ./web/node_modules -prune -o \
    \( -name '*.cpp' -o -name '*.h' \) -print | sort)
fi
if ! clang-format --dry-run --Werror "${files[@]}" 2>/dev/null; then
  echo "check-format.sh: these files are not formatted as .clang-format says:" >&2
  for file in "${files[@]}"; do
    clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || echo "  $file" >&2
  done
  exit 1
fi
echo "check-format.sh: ${#files[@]} files formatted as .clang-format says"

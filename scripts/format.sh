#!/usr/bin/env bash
# The code's style (.clang-format) over src, tests, bench and tools, by one clang-format (its output
# differs between versions). `format.sh` formats the files in place; `format.sh --check` changes
# nothing, names every file that drifts and fails when there is one.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
CLANG_FORMAT=${CLANG_FORMAT:-clang-format-14}
command -v "$CLANG_FORMAT" >/dev/null || { echo "format.sh: $CLANG_FORMAT is missing (apt-get install clang-format-14)" >&2; exit 2; }

cd "$ROOT"
mapfile -t files < <(find src tests bench tools -type f \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort)

if [ "${1:-}" = "--check" ]; then
  drift=()
  for f in "${files[@]}"; do
    "$CLANG_FORMAT" --dry-run -Werror "$f" >/dev/null 2>&1 || drift+=("$f")
  done
  if [ ${#drift[@]} -gt 0 ]; then
    echo "format.sh: ${#drift[@]} of ${#files[@]} files drift from .clang-format (cmake --build build --target format):" >&2
    printf '  %s\n' "${drift[@]}" >&2
    exit 1
  fi
  echo "format.sh: ${#files[@]} files keep to .clang-format"
else
  "$CLANG_FORMAT" -i "${files[@]}"
fi

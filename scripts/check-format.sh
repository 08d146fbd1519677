#!/usr/bin/env bash
# Checks that every C++ file of the project is formatted as .clang-format says.
# Exits 77 (a skip for CTest) when clang-format is not installed.
# With --fix, formats the files in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."

CLANG_FORMAT="${CLANG_FORMAT:-clang-format}"
if ! command -v "$CLANG_FORMAT" >/dev/null; then
    echo "check-format: $CLANG_FORMAT is not installed" >&2
    exit 77
fi

# The project's own files: the copied SDK header under plugin/vst2compat keeps
# its original layout.
list_files() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -- '*.cpp' '*.h'
    else
        find bench dsp plugin tests tools ui -name '*.cpp' -o -name '*.h'
    fi | grep -v '^plugin/vst2compat/'
}

mapfile -t files < <(list_files)

if [ "${1:-}" = "--fix" ]; then
    "$CLANG_FORMAT" -i "${files[@]}"
    exit 0
fi

"$CLANG_FORMAT" --dry-run --Werror "${files[@]}"
echo "check-format: ${#files[@]} files formatted as .clang-format says"

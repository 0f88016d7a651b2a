#!/usr/bin/env bash
# Fails when a tracked C or C++ file differs from what the checked-in .clang-format makes of it.
# Debian 12's clang-format (14) is the reference; another version may format differently.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h')
differing=()
for f in "${files[@]}"; do
    if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
        differing+=("$f")
    fi
done
if [ ${#differing[@]} -gt 0 ]; then
    echo "These files differ from .clang-format (run: clang-format -i FILE):" >&2
    printf '  %s\n' "${differing[@]}" >&2
    exit 1
fi
echo "Format check passed: ${#files[@]} files match .clang-format."

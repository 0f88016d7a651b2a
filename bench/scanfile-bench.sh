#!/usr/bin/env bash
# Export and load figures for scan files, beside ncdu loading the same files. Prints figures;
# asserts nothing. Usage: bench/scanfile-bench.sh [FIXTURE] (default: the 1,000,000-entry one).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
fixture=${1:-/var/tmp/plotmere-fixtures/deep1m}
bench=$here/build/bin/plotmere-scanfile-bench
[ -x "$bench" ] || { echo "build first: make build" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

echo "# export (after a scan of $fixture)"
"$bench" export "$fixture" "$out"
echo "# load"
"$bench" load "$out/scan.json"
"$bench" load "$out/scan.json.zst"
if command -v ncdu >/dev/null; then
    ncdu -q -o "$out/ncdu.json" -x "$fixture" </dev/null >/dev/null 2>&1
    echo "# load of ncdu's own export of the same tree"
    "$bench" load "$out/ncdu.json"
    echo "# ncdu -f reading the same files (and writing them out again to /dev/null: no interface)"
    for f in "$out/ncdu.json" "$out/scan.json"; do
        /usr/bin/time -o "$out/time.txt" -f "ncdu_f file=$(basename "$f") seconds=%e peak_rss_kib=%M" \
            ncdu -q -f "$f" -o /dev/null </dev/null >/dev/null 2>&1
        cat "$out/time.txt"
    done
else
    echo "# ncdu is not installed: no comparison"
fi

#!/usr/bin/env bash
# Runs the application's own headless modes against a build folder: the self-check (with its
# offscreen renders) and the benchmark. Either failing fails the run.
set -euo pipefail
build=${1:?usage: headless-checks.sh BUILD_DIR [--bench-only]}
app="$build/bin/plotmere"
if [ ! -x "$app" ]; then
    echo "headless checks: $app not built yet, skipped"
    exit 0
fi
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=$(mktemp -d)
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
if [ "${2:-}" != "--bench-only" ]; then
    renders="$build/self-test-renders"
    rm -rf "$renders" && mkdir -p "$renders"
    "$app" --self-test --render-dir "$renders"
fi
# Scripts read the figures line by its fixed format (four figures, in this order); any figures
# added since follow on lines of their own.
output=$("$app" --benchmark)
printf '%s\n' "$output"
figures='^scan_to_map_s=[0-9]+\.[0-9]{3} wide_zoom_ms=[0-9]+\.[0-9]{2} layout_decode_median_ms=[0-9]+\.[0-9]{2} layout_decode_max_ms=[0-9]+\.[0-9]{2}$'
if ! printf '%s\n' "$output" | sed -n 2p | grep -Eq "$figures"; then
    echo "headless checks: the benchmark's second line is not the fixed figures line" >&2
    exit 1
fi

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
"$app" --benchmark

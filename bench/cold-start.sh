#!/usr/bin/env bash
# Cold start: the time from exec of the program to its first painted window, with no scan, on a
# private virtual display (Xvfb, no window manager) and a private session bus, in a throw-away
# home so no remembered folder or settings are read. Each run starts the program afresh, waits
# for the marker it prints when PLOTMERE_FIRST_PAINT_PROBE is set, and closes it. Prints one
# line per run and the median.
#
#   bench/cold-start.sh BUILD_DIR [RUNS]     (default 7 runs)
set -euo pipefail

if [ "${1:-}" != "--inside-session" ]; then
    build=$(cd "${1:?usage: cold-start.sh BUILD_DIR [RUNS]}" && pwd)
    for tool in Xvfb dbus-run-session; do
        command -v "$tool" >/dev/null 2>&1 || { echo "cold start: $tool missing" >&2; exit 1; }
    done
    exec timeout --kill-after=10 300 dbus-run-session -- bash "${BASH_SOURCE[0]}" --inside-session "$build" "${2:-7}"
fi

app="$2/bin/plotmere"
runs=$3
work=$(mktemp -d /tmp/plotmere-cold-start.XXXXXX)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# -noreset: a display server left with no clients resets itself, and its next client waits while
# it sets up again (its keyboard map above all, some 30-50 ms here). A desktop's display server
# never does that between two starts of a program, so it must not count as the program's start.
Xvfb -displayfd 9 -screen 0 1280x800x24 -nolisten tcp -noreset 9>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
export DISPLAY=":$(cat "$work/display")"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export PLOTMERE_FIRST_PAINT_PROBE=1

samples=()
thread_samples=()
process_samples=()
median_ms() {
    local median
    median=$(printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int(NR/2)+1]}')
    printf '%d.%03d' $((median / 1000)) $((median % 1000))
}
for run in $(seq "$runs"); do
    log="$work/run-$run.log"
    start=$(date +%s%N)
    "$app" 2>"$log" &
    pid=$!
    marker=""
    for _ in $(seq 2000); do
        marker=$(grep -m1 '^plotmere-first-paint realtime_ns=' "$log" || true)
        [ -n "$marker" ] && break
        sleep 0.005
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if [ -z "$marker" ]; then
        echo "cold start: run $run printed no paint marker" >&2
        cat "$log" >&2
        exit 1
    fi
    field() { sed -n "s/.* $1=\([0-9]*\).*/\1/p" <<<" $marker"; }
    ms=$(( ($(field realtime_ns) - start) / 1000 ))
    thread_us=$(( $(field thread_cpu_ns) / 1000 ))
    process_us=$(( $(field process_cpu_ns) / 1000 ))
    samples+=("$ms")
    thread_samples+=("$thread_us")
    process_samples+=("$process_us")
    printf 'run=%d first_paint_ms=%d.%03d interface_thread_cpu_ms=%d.%03d process_cpu_ms=%d.%03d\n' "$run" \
        $((ms / 1000)) $((ms % 1000)) $((thread_us / 1000)) $((thread_us % 1000)) \
        $((process_us / 1000)) $((process_us % 1000))
done
printf 'cold_start_first_paint_ms_median=%s runs=%d\n' "$(median_ms "${samples[@]}")" "$runs"
printf 'interface_thread_cpu_ms_median=%s process_cpu_ms_median=%s\n' \
    "$(median_ms "${thread_samples[@]}")" "$(median_ms "${process_samples[@]}")"

#!/usr/bin/env bash
# End-to-end check of the real application in a real window: a private session bus, a virtual
# X display, the accessibility bus, a throw-away home, and tests/e2e/e2e_window.py driving the
# window by keyboard and through the screen-reader interface. Artifacts (screenshot, app log)
# go to BUILD_DIR/e2e-artifacts.
#
#   scripts/e2e-window.sh BUILD_DIR
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if [ "${1:-}" != "--inside-session" ]; then
    build=$(cd "${1:?usage: e2e-window.sh BUILD_DIR}" && pwd)
    app="$build/bin/plotmere"
    if [ ! -x "$app" ]; then
        echo "e2e window test: $app not built yet, skipped"
        exit 0
    fi
    if [ ! -f "$here/main/StorageMap/CMakeLists.txt" ]; then
        echo "e2e window test: the storage map view is not part of the build yet, skipped"
        exit 0
    fi
    missing=()
    for tool in Xvfb dbus-run-session xdotool import; do
        command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
    done
    [ -x /usr/libexec/at-spi-bus-launcher ] || missing+=(at-spi-bus-launcher)
    /usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' \
        >/dev/null 2>&1 || missing+=("python3-gi with gir1.2-atspi-2.0")
    if [ ${#missing[@]} -gt 0 ]; then
        echo "e2e window test: missing ${missing[*]} (run scripts/install-deps.sh)" >&2
        exit 1
    fi
    # Everything else runs on a private session bus that ends with this script.
    exec timeout --kill-after=10 300 dbus-run-session -- bash "${BASH_SOURCE[0]}" --inside-session "$build"
fi

build=$2
app="$build/bin/plotmere"
artifacts="$build/e2e-artifacts"
rm -rf "$artifacts" && mkdir -p "$artifacts"
work=$(mktemp -d /tmp/plotmere-e2e.XXXXXX)
pids=()

cleanup() {
    local status=$?
    # The display server's and the accessibility bus's logs go with the artifacts.
    cp "$work/xvfb.log" "$work/atspi.log" "$artifacts/" 2>/dev/null || true
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
    local tries=$1
    shift
    for _ in $(seq "$tries"); do
        if "$@" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# A virtual display on a number of its own. Xvfb's own choice starts at :0, which other
# sessions on this machine may hold as well: their lock files are not always visible here,
# while their listening sockets are, and clients try those first.
display_taken() {
    [ -e "/tmp/.X$1-lock" ] || [ -e "/tmp/.X11-unix/X$1" ] || grep -q "@/tmp/.X11-unix/X$1\$" /proc/net/unix
}
number=$((100 + RANDOM % 800))
while display_taken "$number"; do
    number=$((100 + RANDOM % 800))
done
Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp 2>"$work/xvfb.log" &
pids+=($!)
echo "$number" >"$work/display"
wait_for 100 test -S "/tmp/.X11-unix/X$number" ||
    { echo "e2e: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$number"
# The display must take connections before anything is started on it.
wait_for 100 xdotool getdisplaygeometry ||
    { echo "e2e: display $DISPLAY does not answer" >&2; cat "$work/xvfb.log" >&2; exit 1; }

# The accessibility bus, found through the session bus.
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
pids+=($!)
has_a11y_bus() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus | grep -q 'boolean true'
}
wait_for 100 has_a11y_bus || { echo "e2e: the accessibility bus did not start" >&2; exit 1; }

# A home of its own: settings, data, Trash and runtime files all stay in the work folder.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export QT_QPA_PLATFORM=xcb
unset QT_ACCESSIBILITY_NO_BRIDGE SESSION_MANAGER

/usr/bin/python3 "$here/tests/e2e/e2e_window.py" --app "$app" --work "$work" --artifacts "$artifacts"

#!/bin/sh
# Runs a test program under a headless Wayland compositor (weston) of its own, with
# WAYLAND_DISPLAY set and DISPLAY and QT_QPA_PLATFORM unset.
#   runweston.sh WESTON PROGRAM [ARGUMENTS...]
set -eu
weston=$1
shift
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
chmod 700 "$XDG_RUNTIME_DIR"
"$weston" --backend=headless-backend.so --socket=wayland-test --idle-time=0 --shell=desktop-shell.so \
  >"$XDG_RUNTIME_DIR/weston.log" 2>&1 &
weston_pid=$!
trap 'kill "$weston_pid" 2>/dev/null; wait "$weston_pid" 2>/dev/null; rm -rf "$XDG_RUNTIME_DIR"' EXIT
# The compositor's socket appears once it listens; or it has ended with an error.
while [ ! -S "$XDG_RUNTIME_DIR/wayland-test" ]; do
  if ! kill -0 "$weston_pid" 2>/dev/null; then
    echo "weston did not start:" >&2
    cat "$XDG_RUNTIME_DIR/weston.log" >&2
    exit 1
  fi
  sleep 0.1
done
env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=wayland-test "$@"

#!/usr/bin/env bash
# scripts/run stopped as a terminal's Ctrl+C stops it -- SIGINT to its process group, once,
# or a second time while it is stopping -- started plainly or under `timeout` (which passes
# the signal on once more), in a session of its own: afterwards no process of the session
# is left, and its temporary folder is empty. The window runs on Xvfb.
#
#   runinterrupt.sh SCRIPTS_RUN BUILD_DIR
set -uo pipefail
run=$1
build=$2
program=$build/src/main/velmora-downloader
scratch=$(mktemp -d)
sid=""
finish() {
  if [[ -n $sid ]]; then pkill -KILL -s "$sid" 2>/dev/null; fi
  rm -rf "$scratch"
}
trap finish EXIT

# Waits (60 s at most) until COMMAND succeeds.
wait_for() {
  for _ in $(seq 600); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
session_alive() { pgrep -s "$sid" >/dev/null; }
session_gone() { ! session_alive; }
window_up() { pgrep -s "$sid" -f "^$program" >/dev/null; }
window_gone() { ! window_up; }

failures=0
fail() {
  echo "FAILED ($row): $*"
  failures=$((failures + 1))
}

for wrapper in plain timeout; do
  for interrupts in 1 2; do
    row="$wrapper, $interrupts SIGINT"
    tmp=$scratch/$wrapper-$interrupts
    log=$scratch/$wrapper-$interrupts.log
    mkdir -p "$tmp"
    mkdir -m 700 "$tmp-runtime"
    command=("$run")
    [[ $wrapper == timeout ]] && command=(timeout 1500 "$run")
    # setsid execs in place (this background command leads no group), so its process id
    # is the session's and the process group's. SIGINT, which a background command starts
    # with ignored, is handed on as a terminal's shell hands it on: at its default. A
    # runtime folder of its own, as a desktop session gives (Qt makes one in TMPDIR
    # otherwise).
    env -u DISPLAY -u WAYLAND_DISPLAY TMPDIR="$tmp" XDG_RUNTIME_DIR="$tmp-runtime" BUILD_DIR="$build" \
      setsid perl -e '$SIG{INT} = $SIG{QUIT} = "DEFAULT"; exec @ARGV or die "$ARGV[0]: $!\n"' \
      "${command[@]}" </dev/null >"$log" 2>&1 &
    sid=$!
    if ! wait_for window_up; then
      fail "the window did not start; scripts/run said:"
      cat "$log"
      pkill -KILL -s "$sid"
      wait "$sid"
      sid=""
      continue
    fi
    kill -INT -- "-$sid"
    if ((interrupts == 2)); then
      # The second while the script is stopping what it started: once the window is gone.
      wait_for window_gone
      kill -INT -- "-$sid" 2>/dev/null
    fi
    if ! wait_for session_gone; then
      fail "processes left:"
      ps -o pid,pgid,args -s "$sid"
      pkill -KILL -s "$sid"
    fi
    wait "$sid"
    sid=""
    left=$(find "$tmp" -mindepth 1)
    [[ -z $left ]] || fail "files left: $left"
    echo "ran ($row)"
  done
done
((failures == 0))

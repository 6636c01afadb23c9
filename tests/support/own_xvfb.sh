#!/usr/bin/env bash
# Runs a command on an X server of its own. Xvfb chooses a free display number itself and tells it
# through -displayfd, so tests started at the same moment, or other X servers coming and going,
# never race for a number.
#
# Usage: own_xvfb.sh [-s WxHxD] COMMAND [ARG...]   (default screen 1024x768x24)
# The command's exit status is this script's; 77 (skip) when Xvfb is not installed, 1 when it
# would not start.
set -euo pipefail

screen=1024x768x24
if [ "${1:-}" = -s ]; then
  screen=$2
  shift 2
fi
if ! command -v Xvfb >/dev/null; then
  echo "own_xvfb: Xvfb is not installed" >&2
  exit 77
fi

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!

# The server writes its number once it accepts clients; a loaded machine may take a while.
display=
if ! read -r -t 60 display <"$work/display" || [ -z "$display" ]; then
  echo "own_xvfb: Xvfb did not start within 60 s:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi

status=0
DISPLAY=":$display" "$@" || status=$?
exit "$status"

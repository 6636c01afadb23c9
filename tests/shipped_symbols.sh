#!/usr/bin/env bash
# Fails when a shipped program carries test code: the scripted device or capability answers, the
# recording message box presenter. Each program must also show a symbol it is known to hold, so
# that a stripped binary (no symbols to look at) cannot pass by saying nothing.
# Usage: shipped_symbols.sh NM PROGRAM KNOWN_SYMBOL [PROGRAM KNOWN_SYMBOL ...]
set -euo pipefail
nm_tool=$1
shift
status=0
while [ $# -ge 2 ]; do
  program=$1 known=$2
  shift 2
  symbols=$("$nm_tool" -C "$program")
  if ! grep -q -- "$known" <<<"$symbols"; then
    echo "$program: no symbol $known; cannot tell what it holds" >&2
    status=1
  fi
  if found=$(grep -E 'Scripted|RecordingPresenter|RecordedBoxes' <<<"$symbols"); then
    echo "$program holds test code:" >&2
    echo "$found" | head -20 >&2
    status=1
  fi
done
exit $status

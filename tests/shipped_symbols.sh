#!/usr/bin/env bash
# Fails when a shipped program defines a function or variable of its own that the allow-list does
# not name: test seams and hooks must stay in the test build. Each program must also define at
# least one listed name, so that a stripped binary (no symbols to look at) cannot pass by saying
# nothing. The list holds one name a line (class members as Class::Name, no arguments); a line
# may be a shell pattern (TForm1::*); '#' starts a comment.
# Usage: shipped_symbols.sh NM ALLOW_LIST PROGRAM...
#        shipped_symbols.sh --print NM PROGRAM...   (the names the programs define, for the list)
set -euo pipefail

# The program's own global definitions, by name: the C++ library's, Qt's and the compiler's are
# left out, as are template and inline instances (weak), which a program cannot help defining.
own_names() {
  "$1" -C --defined-only "$2" |
    awk '$2 ~ /^[TDBR]$/ { $1 = ""; $2 = ""; sub(/^  /, ""); print }' |
    sed -E 's/\[abi:[^]]*\]//g; s/\(.*$//' |
    grep -v '@' |
    grep -vE '^(std::|__|_|Q|q|typeinfo |vtable |VTT |guard variable |(non-)?virtual thunk |construction vtable |operator|main$)' |
    sort -u
}

if [ "${1:-}" = --print ]; then
  nm_tool=$2
  shift 2
  for program in "$@"; do own_names "$nm_tool" "$program"; done | sort -u
  exit 0
fi

nm_tool=$1 allow_list=$2
shift 2
mapfile -t allowed < <(sed -E 's/#.*//; s/[[:space:]]+$//; /^$/d' "$allow_list")

status=0
for program in "$@"; do
  listed=0
  unlisted=()
  while IFS= read -r name; do
    ok=0
    for pattern in "${allowed[@]}"; do
      # shellcheck disable=SC2053  # the list's lines are patterns on purpose
      if [[ $name == $pattern ]]; then ok=1; break; fi
    done
    if [ $ok -eq 1 ]; then listed=$((listed + 1)); else unlisted+=("$name"); fi
  done < <(own_names "$nm_tool" "$program")
  if [ $listed -eq 0 ]; then
    echo "$program: defines no listed name; cannot tell what it holds (stripped?)" >&2
    status=1
  fi
  if [ ${#unlisted[@]} -gt 0 ]; then
    echo "$program defines names $allow_list does not allow (test code, or a new name to list):" >&2
    printf '  %s\n' "${unlisted[@]}" >&2
    status=1
  fi
done
exit $status

#!/usr/bin/env bash
# scripts/install-sample with a BUILD_BIN given relative to the caller's folder makes links that
# work from anywhere; a BUILD_BIN that is missing or holds no program is refused.
set -euo pipefail
install="$1/scripts/install-sample"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0
check() {  # check WHAT CONDITION...
  local what="$1"; shift
  if ! "$@"; then echo "FAILED: $what" >&2; fail=1; fi
}

mkdir -p "$work/tree/build/bin" "$work/tree/empty-bin" "$work/elsewhere"
printf '#!/bin/sh\necho "Brevlon ran in $(pwd)"\n' > "$work/tree/build/bin/Brevlon"
chmod 755 "$work/tree/build/bin/Brevlon"
touch "$work/tree/empty-bin/README"

# Relative BUILD_BIN, relative DIR.
set +e
out="$(cd "$work/tree" && "$install" site build/bin 2>&1)"
status=$?
set -e
check "relative BUILD_BIN installs (status $status): $out" [ "$status" -eq 0 ]
link="$work/tree/site/program/Brevlon"
check "the program is linked" [ -L "$link" ]
check "the link is absolute: $(readlink "$link")" [ "$(readlink "$link")" = "$work/tree/build/bin/Brevlon" ]
ran="$(cd "$work/elsewhere" && "$link" 2>&1 || true)"
check "the link starts the program from another folder: $ran" [ "$ran" = "Brevlon ran in $work/elsewhere" ]

# The drawing package's stand-in (and the generator's, which this build lacks) says what it is
# in a message box: under the test seam, as the box's line of the log; without a display, on
# standard error. Either way it ends with status 1.
for name in Tarnidrw Tarniprg; do
  standin="$work/tree/site/program/$name"
  log="$work/boxes-$name.log"
  set +e
  out="$(cd "$work/elsewhere" && env -u DISPLAY -u WAYLAND_DISPLAY TARNIVEX_UI_LOG="$log" "$standin" 2>&1)"
  status=$?
  set -e
  case "$name" in
    Tarnidrw) what="the drawing package" ;;
    *) what="the program generator" ;;
  esac
  expected="$(printf '%s\tTarnivex\t%s: %s is not part of this installation (a stand-in).\tOK\tOK' "$name" "$name" "$what")"
  check "$name under the log seam ends with 1 (status $status)" [ "$status" -eq 1 ]
  check "$name writes nothing else under the log seam: $out" [ -z "$out" ]
  check "$name's box is logged: $(cat "$log" 2>/dev/null)" [ "$(cat "$log" 2>/dev/null)" = "$expected" ]
  set +e
  out="$(cd "$work/elsewhere" && env -u DISPLAY -u WAYLAND_DISPLAY -u TARNIVEX_UI_LOG "$standin" 2>&1)"
  status=$?
  set -e
  check "$name without a display ends with 1 (status $status)" [ "$status" -eq 1 ]
  check "$name without a display says it on standard error: $out" \
    [ "$out" = "$name: $what is not part of this installation (a stand-in)." ]
done

# Wrong BUILD_BIN: missing, or a folder without the programs. Nothing is installed.
for bin in no-such-bin empty-bin; do
  set +e
  out="$(cd "$work/tree" && "$install" "site-$bin" "$bin" 2>&1)"
  status=$?
  set -e
  check "$bin: refused (status $status)" [ "$status" -ne 0 ]
  check "$bin: the message names BUILD_BIN: $out" grep -q "BUILD_BIN" <<< "$out"
  check "$bin: no success claimed: $out" bash -c '! grep -q "Installed in" <<< "$1"' _ "$out"
  check "$bin: no installation made" [ ! -e "$work/tree/site-$bin/program/Tarnivex.cfg" ]
done

exit "$fail"

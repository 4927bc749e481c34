#!/usr/bin/env bash
# scripts/run without a display says what is missing and ends before building anything.
set -euo pipefail
run="$1/scripts/run"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/stub"
printf '#!/bin/sh\necho "cmake $*" >> %s/calls\nexit 1\n' "$work" > "$work/stub/cmake"
chmod 755 "$work/stub/cmake"

fail=0
check() {  # check WHAT CONDITION...
  local what="$1"; shift
  if ! "$@"; then echo "FAILED: $what" >&2; fail=1; fi
}

for platform in "" xcb wayland; do
  expected="Tarnivex32 needs a graphical display: DISPLAY is not set"
  [ "$platform" = wayland ] && expected="Tarnivex32 needs a graphical display: WAYLAND_DISPLAY is not set"
  set +e
  if [ -n "$platform" ]; then
    out="$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM="$platform" PATH="$work/stub:$PATH" "$run" "$work/site" 2>&1)"
  else
    out="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$work/stub:$PATH" "$run" "$work/site" 2>&1)"
  fi
  status=$?
  set -e
  check "${platform:-no platform}: status 1 (got $status)" [ "$status" -eq 1 ]
  check "${platform:-no platform}: one line naming the display: $out" [ "$out" = "$expected" ]
done
check "nothing built: $(cat "$work/calls" 2>/dev/null)" [ ! -e "$work/calls" ]
check "nothing installed" [ ! -e "$work/site" ]

exit "$fail"

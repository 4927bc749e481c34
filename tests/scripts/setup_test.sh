#!/usr/bin/env bash
# scripts/setup as a user who is neither root nor able to use sudo, on a machine that has the
# packages: quiet when nothing is missing, and a missing package is named with the command to
# install it, without any attempt to install.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
# A copy the unprivileged user can read wherever the checkout is.
setup="$work/setup"
cp "$1/scripts/setup" "$setup"
chmod 755 "$setup"

# A PATH with every command of the machine, except that sudo and apt-get are stand-ins that
# record their calls.
mkdir "$work/bin"
# Folders in reverse order of search, so that the first one's commands win.
for d in /bin /sbin /usr/bin /usr/sbin /usr/local/bin /usr/local/sbin; do
  [ -d "$d" ] && ln -sf "$d"/* "$work/bin/"
done
rm -f "$work/bin/sudo" "$work/bin/apt-get" "$work/bin/apt"
: > "$work/calls"
chmod 666 "$work/calls"
for n in apt-get apt; do
  printf '#!/bin/sh\necho "%s $*" >> %s/calls\nexit 0\n' "$n" "$work" > "$work/bin/$n"
  chmod 755 "$work/bin/$n"
done

# Root runs it as nobody; anyone else as themselves (with sudo hidden from PATH).
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
fi

fail=0
check() {  # check WHAT CONDITION...
  local what="$1"; shift
  if ! "$@"; then echo "FAILED: $what" >&2; fail=1; fi
}

run() {  # run PATH_DIR -> sets out, status
  set +e
  out="$(cd "$work" && "${as_user[@]}" env -i HOME="$work" PATH="$1" bash "$setup" 2>&1 < /dev/null)"
  status=$?
  set -e
}

# Every package present: nothing to do, twice, the second run as quiet as the first.
run "$work/bin"
first="$out"
check "first run succeeds (status $status): $out" [ "$status" -eq 0 ]
run "$work/bin"
check "second run succeeds (status $status): $out" [ "$status" -eq 0 ]
check "second run prints one line: $out" [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ]
check "second run says nothing is to do: $out" grep -q "nothing to do" <<< "$out"
check "both runs say the same" [ "$first" = "$out" ]
check "nothing installed: $(cat "$work/calls")" [ ! -s "$work/calls" ]

# One package reported missing, with sudo absent, then with a sudo that wants a password.
mkdir "$work/missing"
cp -P "$work/bin/"* "$work/missing/"
rm "$work/missing/dpkg-query"
cat > "$work/missing/dpkg-query" <<STUB
#!/bin/sh
for a; do last="\$a"; done
if [ "\$last" = libbenchmark-dev ]; then
  echo "dpkg-query: no packages found matching \$last" >&2
  exit 1
fi
exec $(command -v dpkg-query) "\$@"
STUB
chmod 755 "$work/missing/dpkg-query"
for sudo_kind in absent needs-password; do
  if [ "$sudo_kind" = needs-password ]; then
    printf '#!/bin/sh\necho "sudo $*" >> %s/calls\necho "sudo: a password is required" >&2\nexit 1\n' "$work" \
      > "$work/missing/sudo"
    chmod 755 "$work/missing/sudo"
  fi
  : > "$work/calls"
  run "$work/missing"
  check "$sudo_kind: exits non-zero (status $status)" [ "$status" -ne 0 ]
  check "$sudo_kind: names the missing package: $out" grep -q "libbenchmark-dev" <<< "$out"
  check "$sudo_kind: names the install command: $out" \
    grep -q "apt-get install -y --no-install-recommends libbenchmark-dev$" <<< "$out"
  check "$sudo_kind: only the missing package is named: $out" bash -c '! grep -q "qt6-base-dev" <<< "$1"' _ "$out"
  check "$sudo_kind: no install tried: $(cat "$work/calls")" bash -c '! grep -q apt "$1"' _ "$work/calls"
done

exit "$fail"

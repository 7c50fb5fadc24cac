#!/usr/bin/env bash
# Runs scripts/dev as a user who is not root on a system where nothing is installed yet, with a
# PATH of stand-ins only: without sudo it must say what to run as root and install nothing; with
# sudo it must go through sudo. Nothing is installed either way.
set -euo pipefail
dev="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bin="$work/bin"
mkdir "$bin"
for tool in bash env dirname grep head sed sort cat; do
  ln -s "$(command -v "$tool")" "$bin/$tool"
done
printf '#!%s\n[ "$1" = -u ] && echo 1000 || echo user\n' "$(command -v bash)" >"$bin/id"
printf '#!%s\nexit 1\n' "$(command -v bash)" >"$bin/dpkg-query"  # nothing is installed
chmod +x "$bin/id" "$bin/dpkg-query"

fail() { echo "FAIL: $*" >&2; exit 1; }

# No sudo: one message that names the packages and the command to run as root.
status=0
PATH="$bin" "$dev" start >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || fail "exit status $status without sudo"
[ ! -s "$work/out" ] || fail "wrote to standard output: $(cat "$work/out")"
grep -q 'not found' "$work/err" && fail "a command was missing: $(cat "$work/err")"
grep -qx '  apt-get update && apt-get install --no-install-recommends cmake ninja-build g++ qt6-base-dev libfreetype-dev libfontconfig-dev nlohmann-json3-dev libcli11-dev librsvg2-bin fonts-dejavu-core' "$work/err" \
  || fail "no apt-get command for start's packages: $(cat "$work/err")"
grep -qx 'and then scripts/dev start again.' "$work/err" || fail "does not say what to run next: $(cat "$work/err")"

# start needs neither GoogleTest nor Google Benchmark; test needs both.
grep -q 'libgtest-dev\|libbenchmark-dev' "$work/err" && fail "start asks for the test packages"
PATH="$bin" "$dev" test >"$work/out" 2>"$work/err" || true
grep -q '^  apt-get .* libgtest-dev libbenchmark-dev .*desktop-file-utils appstream' "$work/err" \
  || fail "test does not ask for the test packages: $(cat "$work/err")"

# With sudo: the installation goes through it (here a sudo that refuses).
printf '#!%s\necho "$*" >>"%s"\nexit 1\n' "$(command -v bash)" "$work/sudo.log" >"$bin/sudo"
chmod +x "$bin/sudo"
status=0
PATH="$bin" "$dev" start >"$work/out" 2>"$work/err" || status=$?
[ "$status" -ne 0 ] || fail "went on after sudo failed"
[ "$(cat "$work/sudo.log")" = "apt-get update -qq" ] || fail "sudo was asked: $(cat "$work/sudo.log")"
echo "scripts/dev as a user: ok"

#!/bin/sh
# The package set-up of make run and make test: what is there is left alone, what is missing
# is named with the command to install it (a user who is not root gets no apt-get run).
# Usage: ensure_packages_test.sh SOURCE_FOLDER
set -u
script="$1/tools/ensure-packages.sh"
fail() { echo "FAILED: $*"; exit 1; }
as_user() {
  if [ "$(id -u)" = 0 ]; then setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; else "$@"; fi
}

# Present: a package dpkg knows as installed, a tool by its command (however it came).
out=$(sh "$script" dpkg sh-tool:sh 2>&1) || fail "present packages gave exit $?: $out"
[ -z "$out" ] || fail "present packages gave output: $out"

# Missing, not root: named once each, in order, with the command, exit 1.
# The script is read from standard input: nobody may not reach a checkout in a private folder.
out=$(as_user sh -s -- no-such-package-zq dpkg no-such-tool-zq:no-such-command-zq \
  no-such-package-zq <"$script" 2>&1)
status=$?
[ $status = 1 ] || fail "missing packages gave exit $status: $out"
expected="Please install: no-such-package-zq no-such-tool-zq (as root: apt-get install no-such-package-zq no-such-tool-zq)"
[ "$out" = "$expected" ] || fail "missing packages gave: $out"
echo "package set-up checked"

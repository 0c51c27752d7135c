#!/bin/sh
# Runs the tests that run the built programs (ctest label "programs") once more under libfaketime,
# with the build's dynamically linked programs (a static program ignores the preload): on a
# short date, and from ten seconds before a new year's midnight in a zone off the hour.
# Usage: faketime-pass.sh BUILD_FOLDER JOBS
set -u
build=$(cd "$1" && pwd)
jobs=$2
library=""
for candidate in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1; do
  [ -f "$candidate" ] && library=$candidate && break
done
[ -n "$library" ] || { echo "libfaketime is missing (as root: apt-get install faketime)" >&2; exit 1; }
dynamic="$build/bin/dynamic"
[ -x "$dynamic/zolta" ] || dynamic="$build/bin"  # a build that is dynamic already

status=0
for setting in "UTC|2027-05-01 12:00:00" "Asia/Kathmandu|2027-12-31 23:59:50"; do
  zone=${setting%%|*}
  start=${setting#*|}
  # An offset from now, so that every process of the pass shares one clock that runs on.
  offset=$(printf '%+d' $(($(TZ=$zone date -d "$start" +%s) - $(date +%s))))
  echo "== the programs' tests from $start in $zone"
  if ! (cd "$build" && TZ=$zone FAKETIME="$offset" FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1 \
    LD_PRELOAD="$library" ZOLTA_UNDER_TEST="$dynamic/zolta" PRAXEN_UNDER_TEST="$dynamic/praxen" \
    ctest -L programs -j "$jobs" --output-on-failure); then
    echo "FAILED from $start in $zone"
    status=1
  fi
done
exit "$status"

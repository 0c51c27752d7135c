#!/bin/sh
# Runs the tests that run the built programs (ctest label "programs") once more with the build's
# programs linked with libfaketime (bin/faketime), so that only they see the faked clock: on a
# short date, and from ten seconds before a new year's midnight in a zone off the hour, each in
# another locale.
# Usage: faketime-pass.sh BUILD_FOLDER JOBS
set -u
build=$(cd "$1" && pwd)
jobs=$2
programs="$build/bin/faketime"
if [ ! -x "$programs/zolta" ] || [ ! -x "$programs/praxen" ]; then
  echo "no programs in $programs: libfaketime was missing when the build was set up" \
    "(as root: apt-get install faketime, then build again)" >&2
  exit 1
fi

# The runs under address-space limits around the start-up size measure the process as linked:
# libfaketime's own start-up under such a limit is not the program's.
not_faked='^BothPrograms/OutOfMemory\.'

status=0
for setting in "C.UTF-8|UTC|2027-05-01 12:00:00" "C|Asia/Kathmandu|2027-12-31 23:59:50"; do
  locale=${setting%%|*}
  zone=${setting#*|}
  zone=${zone%%|*}
  start=${setting##*|}
  # An offset from now, so that every process of the pass shares one clock that runs on.
  offset=$(printf '%+d' $(($(TZ=$zone date -d "$start" +%s) - $(date +%s))))
  echo "== the programs' tests from $start in $zone, locale $locale"
  if ! (cd "$build" && unset LC_ALL && LANG=$locale TZ=$zone FAKETIME="$offset" \
    FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1 ZOLTA_UNDER_TEST="$programs/zolta" PRAXEN_UNDER_TEST="$programs/praxen" \
    ctest -L programs -E "$not_faked" -j "$jobs" --output-on-failure); then
    echo "FAILED from $start in $zone"
    status=1
  fi
done
exit "$status"

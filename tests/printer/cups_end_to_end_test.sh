#!/bin/sh
# Printing from zolta and praxen through a real, private CUPS scheduler: the printed bytes equal
# the file output, LPDEST reaches a PDF queue, a disabled queue holds the job, a rejecting queue
# and a hung scheduler end the run with the report kept in a file.
# Usage: cups_end_to_end_test.sh <directory of zolta and praxen> <examples directory>
# Exit 77 (skipped) when not root or without cupsd.
set -u
# ZOLTA_UNDER_TEST, when set, names the zolta whose folder holds the programs to run.
BIN=$(cd "$(dirname "${ZOLTA_UNDER_TEST:-$1/zolta}")" && pwd)
EXAMPLES=$(cd "$2" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)

if [ "$(id -u)" -ne 0 ]; then echo "SKIP: needs root (cupsd runs its filters as lp)"; exit 77; fi
for tool in cupsd lpadmin lpstat lp cupsenable cupsdisable cupsaccept cupsreject pdfinfo; do
  if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$tool" ]; then
    echo "SKIP: $tool is not installed (cups-daemon cups-client cups-filters poppler-utils)"
    exit 77
  fi
done
PATH="$PATH:/usr/sbin"

. "$HERE/../support/private_cupsd.sh"

ROOT=$(mktemp -d /tmp/zolta-cups.XXXXXX)
# The scheduler is stopped by its pid on every way out, also a stopped one.
trap 'cupsd_stop; rm -rf "$ROOT"' EXIT
trap 'exit 1' INT TERM HUP
mkdir "$ROOT/cups" "$ROOT/work"
cupsd_start "$ROOT/cups" 2>&1 || { echo "FAIL: the private cupsd did not start"; exit 1; }
WORK="$ROOT/work"
OUT="$ROOT/cups/out"
cp "$EXAMPLES/example.txt" "$EXAMPLES/matrices.txt" "$WORK/"
cd "$WORK" || exit 1

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { # description, then a command that must succeed
  what=$1; shift
  if "$@"; then echo "ok: $what"; else fail "$what"; fi
}
# The date and time in zolta's head line differ from run to run (also either side of midnight).
mask_time() {
  sed -E '1s/[A-Z][a-z]{2}-[0-9]{1,2}-[A-Za-z]+-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}/<date and time>/' "$1"
}
with_margin() { sed 's/^/   /' "$1"; }
same_report() { mask_time "$1" > "$1.masked"; mask_time "$2" > "$2.masked"; cmp -s "$1.masked" "$2.masked"; }
# The captured bytes of the job that a screen names ("PRINT JOB raw-12 QUEUED").
job_of() { echo "$OUT/job-$(sed -n 's/^PRINT JOB raw-\([0-9]*\) QUEUED$/\1/p' "$1" | head -n 1).prn"; }
kept_file() { sed -n 's/^THE REPORT IS KEPT IN //p' "$1" | head -n 1; }
now() { date +%s; }

# The file outputs to compare with.
printf 'y\nexample.txt\nzolta.txt\nn\n' | "$BIN/zolta" > zolta-file.screen
"$BIN/praxen" matrices.txt praxen.txt < /dev/null > praxen-file.screen
with_margin zolta.txt > zolta-margin3.txt

# 1. zolta to the default destination, margin 3: the job holds the report as the file has it.
printf 'y\nexample.txt\nprn\n3\nn\n' | "$BIN/zolta" > zolta-prn.screen
status=$?
cupsd_wait_jobs
job=$(job_of zolta-prn.screen)
check "zolta printed, exit code 0" [ "$status" -eq 0 -a -f "$job" ]
check "zolta's job bytes are the file output with the margin" same_report "$job" zolta-margin3.txt
check "zolta's job is titled with the program and the input" \
  grep -qx "zolta $WORK/example.txt" "${job%.prn}.title"
# The head line holds the date, so whether the margin takes it past 80 columns depends on the day.
widest=$(awk '{ if (length($0) > n) n = length($0) } END { print n + 0 }' zolta-margin3.txt)
if [ "$widest" -gt 80 ]; then
  check "lines of $widest columns are printed at 12 characters an inch" grep -q 'cpi=12' "${job%.prn}.options"
else
  check "lines of $widest columns are printed at 10 characters an inch" \
    sh -c "! grep -q cpi '${job%.prn}.options' 2>/dev/null"
fi
check "zolta names the queued job" grep -q '^PRINT JOB raw-[0-9]* QUEUED$' zolta-prn.screen

# 2. praxen to the default destination.
"$BIN/praxen" matrices.txt prn < /dev/null > praxen-prn.screen
status=$?
cupsd_wait_jobs
job=$(job_of praxen-prn.screen)
check "praxen printed, exit code 0" [ "$status" -eq 0 ]
check "praxen's job bytes are the file output" cmp -s "$job" praxen.txt
check "praxen's job is titled" grep -qx "praxen $WORK/matrices.txt" "${job%.prn}.title"
check "praxen's listing fits at 10 characters an inch" test ! -s "${job%.prn}.options" -o -z "$(grep cpi "${job%.prn}.options")"
check "praxen names the job and its file" grep -q '^PRINT JOB raw-[0-9]* QUEUED$' praxen-prn.screen

# An instance as the user's default (lpoptions) is its printer, ready.
mkdir -p "$HOME/.cups" && echo 'Default raw/wide' > "$HOME/.cups/lpoptions"
"$BIN/praxen" matrices.txt prn < /dev/null > praxen-instance.screen
cupsd_wait_jobs
check "an instance as the default is ready" sh -c "! grep -q 'NOT READY' praxen-instance.screen"
check "the instance's job reaches its printer" grep -q '^PRINT JOB raw-[0-9]* QUEUED$' praxen-instance.screen
rm "$HOME/.cups/lpoptions"

# 3. LPDEST chooses the PDF queue, as lp does.
LPDEST=pdf "$BIN/praxen" matrices.txt prn < /dev/null > praxen-pdf.screen
cupsd_wait_jobs
check "LPDEST=pdf gives a PDF" sh -c "pdfinfo '$OUT/report.pdf' | grep -q '^Pages: *[1-9]'"

# The pause after "PRINTER NOT READY" may read a line of the script.
# 4. A disabled queue: not ready, and the job waits in it.
cupsdisable raw
printf '\n' | "$BIN/praxen" matrices.txt prn > praxen-disabled.screen
check "a disabled queue is not ready" grep -q 'PRINTER NOT READY' praxen-disabled.screen
check "the job is held in the disabled queue" test -n "$(lpstat -o raw)"
check "the held job still has its id" grep -q '^PRINT JOB raw-[0-9]* QUEUED$' praxen-disabled.screen
cupsenable raw
cupsd_wait_jobs
check "the held job prints once the queue is enabled" cmp -s "$(job_of praxen-disabled.screen)" praxen.txt

# 5. A rejecting queue: not accessible, lp's reason, the report kept, exit code 1.
cupsreject raw
printf 'y\nexample.txt\nprn\n3\nn\n' | "$BIN/zolta" > zolta-reject.screen
status=$?
kept=$(kept_file zolta-reject.screen)
check "zolta ends with exit code 1" [ "$status" -eq 1 ]
check "zolta: PRINTER NOT ACCESSIBLE" grep -qx "$(printf '\a')PRINTER NOT ACCESSIBLE" zolta-reject.screen
check "zolta shows lp's own reason" grep -qx 'lp: Destination "raw" is not accepting jobs.' zolta-reject.screen
check "zolta's kept report is in the current directory" [ "$(dirname "$kept")" = "$WORK" ]
check "zolta's kept report equals the file output" same_report "$kept" zolta-margin3.txt
check "zolta asks no AGAIN after it" sh -c "! grep -q 'AGAIN' zolta-reject.screen"
printf '\n' | "$BIN/praxen" matrices.txt prn > praxen-reject.screen
status=$?
kept=$(kept_file praxen-reject.screen)
check "praxen ends with exit code 1 and not accessible" \
  [ "$status" -eq 1 -a -n "$(grep -x "$(printf '\a')PRINTER NOT ACCESSIBLE" praxen-reject.screen)" ]
check "praxen's kept report equals the file output" cmp -s "$kept" praxen.txt
cupsaccept raw

# 6. A hung scheduler: the readiness question and the hand-over end within their bounds.
kill -STOP "$CUPSD_PID"
start=$(now)
printf '\n' | "$BIN/praxen" matrices.txt prn > praxen-hung.screen
status=$?
took=$(( $(now) - start ))
kill -CONT "$CUPSD_PID"
kept=$(kept_file praxen-hung.screen)
check "a hung scheduler is not ready" grep -q 'PRINTER NOT READY' praxen-hung.screen
check "the wait for it is shown" grep -q 'WAITING FOR THE PRINT SPOOLER' praxen-hung.screen
check "the run ends within the bounds (took ${took} s)" [ "$status" -eq 1 -a "$took" -le 18 ]
# Mostly lp waits for the stopped scheduler until praxen's bound ends it; now and then (on a
# loaded machine) lp gives up first with a reason of its own. Both are the failed hand-over.
reason=$(sed -n '/PRINTER NOT ACCESSIBLE$/{n;p;q}' praxen-hung.screen)
hand_over_failed() {
  case "$reason" in 'NO ANSWER FROM THE PRINT SPOOLER WITHIN 10 SECONDS' | 'lp: '*) return 0 ;; esac
  return 1
}
check "not accessible: no answer within 10 seconds, or lp's own reason ($reason)" hand_over_failed
check "nothing lost: the kept report equals the file output" cmp -s "$kept" praxen.txt

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed; screens:"
  for f in "$WORK"/*.screen; do echo "== $f"; cat "$f"; echo; done
  cupsd_show_log
  exit 1
fi
echo "all checks passed"

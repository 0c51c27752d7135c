#!/bin/sh
# Runs each make target given as a stage, in order, whatever the earlier ones gave; then prints
# one summary line a stage and fails when any stage failed.
# Usage: run-stages.sh MAKE_COMMAND STAGE...
set -u
make_command=$1
shift
summary=""
status=0
for stage in "$@"; do
  echo "==== stage $stage"
  start=$(date +%s)
  if $make_command "$stage"; then result=passed; else result=FAILED; status=1; fi
  took=$(($(date +%s) - start))
  summary="$summary$(printf '%-14s %-6s %5d s' "$stage" "$result" "$took")
"
done
echo "==== summary"
printf '%s' "$summary"
[ "$status" = 0 ] && echo "all stages passed" || echo "some stages FAILED"
exit "$status"

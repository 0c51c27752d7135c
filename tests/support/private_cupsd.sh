#!/bin/sh
# A private CUPS scheduler for the printer tests: cupsd in the foreground on a Unix socket inside
# one folder, no TCP port, nothing of /etc/cups read or written. Needs root (cupsd runs its
# filters as the user lp) and cupsd, lpadmin and the cups-filters PPDs.
#
# Sourced by a test, it offers:
#   cupsd_start DIR   starts the scheduler in the empty folder DIR; sets CUPSD_PID and exports
#                     CUPS_SERVER; queues: raw (each job's bytes to DIR/out/job-<id>.prn, its
#                     title and options beside it in job-<id>.title and job-<id>.options; the
#                     default destination) and pdf (rendered to DIR/out/report.pdf)
#   cupsd_stop        stops the scheduler by its pid (also a stopped one) and waits for it
#   cupsd_wait_jobs   waits (at most 30 s) until no job is pending or processing
#   cupsd_show_log    prints the scheduler's own output, its error log and lpadmin's messages
# cupsd_start names the step that failed and shows the log itself.

cupsd_start() {
  CUPSD_ROOT=$1
  # The filters run as lp: they must reach their programs through every folder above.
  chmod 755 "$CUPSD_ROOT" "$(dirname "$CUPSD_ROOT")"
  mkdir -p "$CUPSD_ROOT/etc/ppd" "$CUPSD_ROOT/spool" "$CUPSD_ROOT/tmp" "$CUPSD_ROOT/cache" \
    "$CUPSD_ROOT/state" "$CUPSD_ROOT/log" "$CUPSD_ROOT/out" "$CUPSD_ROOT/lib/backend" || return 1
  # The filters run as lp and write their scratch files here; without it they fail silently.
  chown root:lp "$CUPSD_ROOT/tmp" && chmod 1770 "$CUPSD_ROOT/tmp" || return 1
  # out/ is written by the file: device of the PDF queue, which also runs as lp.
  chown root:lp "$CUPSD_ROOT/out" && chmod 1770 "$CUPSD_ROOT/out" || return 1
  for d in filter daemon cgi-bin monitor notifier driver; do
    if [ -e "/usr/lib/cups/$d" ]; then ln -s "/usr/lib/cups/$d" "$CUPSD_ROOT/lib/$d"; fi
  done
  for b in /usr/lib/cups/backend/*; do ln -s "$b" "$CUPSD_ROOT/lib/backend/"; done
  # A raw queue on a file: device completes its jobs but writes nothing; this backend keeps
  # each job's bytes unchanged. Mode 0700: cupsd runs it as root.
  cat > "$CUPSD_ROOT/lib/backend/capture" <<'EOF'
#!/bin/sh
if [ $# -eq 0 ]; then echo 'file capture "Unknown" "Capture job bytes"'; exit 0; fi
dir="${DEVICE_URI#capture:}"
printf '%s\n' "$3" > "$dir/job-$1.title"
printf '%s\n' "$5" > "$dir/job-$1.options"
if [ -n "${6:-}" ]; then cat "$6" > "$dir/job-$1.prn"; else cat > "$dir/job-$1.prn"; fi
EOF
  chmod 0700 "$CUPSD_ROOT/lib/backend/capture"
  cat > "$CUPSD_ROOT/etc/cups-files.conf" <<EOF
ServerRoot $CUPSD_ROOT/etc
ServerBin $CUPSD_ROOT/lib
DataDir /usr/share/cups
RequestRoot $CUPSD_ROOT/spool
TempDir $CUPSD_ROOT/tmp
CacheDir $CUPSD_ROOT/cache
StateDir $CUPSD_ROOT/state
ErrorLog $CUPSD_ROOT/log/error_log
AccessLog $CUPSD_ROOT/log/access_log
PageLog $CUPSD_ROOT/log/page_log
Printcap $CUPSD_ROOT/printcap
FileDevice Yes
SystemGroup root
User lp
Group lp
EOF
  cat > "$CUPSD_ROOT/etc/cupsd.conf" <<EOF
LogLevel info
Listen $CUPSD_ROOT/cups.sock
Browsing Off
BrowseLocalProtocols none
WebInterface No
PreserveJobHistory Yes
<Location />
  Order allow,deny
  Allow from all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
  cupsd -f -c "$CUPSD_ROOT/etc/cupsd.conf" -s "$CUPSD_ROOT/etc/cups-files.conf" \
    </dev/null >"$CUPSD_ROOT/log/cupsd.out" 2>&1 &
  CUPSD_PID=$!
  export CUPS_SERVER="$CUPSD_ROOT/cups.sock"
  # The user's own lpoptions must not choose the destination for the tests.
  export HOME="$CUPSD_ROOT"
  unset LPDEST PRINTER
  cupsd_wait_ready || return 1
  # lpadmin's messages go to a file: -P always warns that drivers are deprecated.
  lpadmin -p raw -E -v "capture:$CUPSD_ROOT/out" 2>>"$CUPSD_ROOT/log/lpadmin.err" ||
    { cupsd_failed "lpadmin could not add the queue raw"; return 1; }
  lpadmin -p pdf -E -v "file://$CUPSD_ROOT/out/report.pdf" \
    -P /usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd 2>>"$CUPSD_ROOT/log/lpadmin.err" ||
    { cupsd_failed "lpadmin could not add the queue pdf"; return 1; }
  # lpoptions -d as root would write /etc/cups/lpoptions; the scheduler's default does not.
  lpadmin -d raw 2>>"$CUPSD_ROOT/log/lpadmin.err" ||
    { cupsd_failed "lpadmin could not make raw the default"; return 1; }
}

# Waits (at most 15 s) until the scheduler answers on its socket. lpstat -r exits 0 whether or
# not it could connect, so only its text tells; a loaded machine may take seconds to get there.
cupsd_wait_ready() {
  deadline=$(($(date +%s) + 15))
  until [ "$(LC_ALL=C lpstat -r 2>/dev/null)" = "scheduler is running" ]; do
    if ! kill -0 "$CUPSD_PID" 2>/dev/null; then
      wait "$CUPSD_PID"
      cupsd_failed "cupsd exited with status $? before it answered"
      CUPSD_PID=
      return 1
    fi
    if [ "$(date +%s)" -ge "$deadline" ]; then
      cupsd_failed "cupsd did not answer on $CUPS_SERVER within 15 s"
      return 1
    fi
    sleep 0.1
  done
}

cupsd_failed() {
  echo "cupsd_start: $1"
  cupsd_show_log
}

cupsd_show_log() {
  shown=
  for f in cupsd.out error_log lpadmin.err; do
    if [ -s "$CUPSD_ROOT/log/$f" ]; then
      echo "== $CUPSD_ROOT/log/$f"
      tail -n 40 "$CUPSD_ROOT/log/$f"
      shown=yes
    fi
  done
  [ -n "$shown" ] || echo "(the scheduler wrote nothing to $CUPSD_ROOT/log)"
}

cupsd_stop() {
  if [ -n "${CUPSD_PID:-}" ]; then
    kill -CONT "$CUPSD_PID" 2>/dev/null
    kill "$CUPSD_PID" 2>/dev/null
    wait "$CUPSD_PID" 2>/dev/null
    CUPSD_PID=
  fi
  return 0
}

cupsd_wait_jobs() {
  i=0
  while [ -n "$(lpstat -o 2>/dev/null)" ] && [ $i -lt 300 ]; do
    sleep 0.1
    i=$((i + 1))
  done
}

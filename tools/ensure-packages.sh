#!/bin/sh
# Installs the Debian packages a make target needs and lacks: as root with apt-get, showing
# what is installed and apt's progress; otherwise names them and what to run, and fails.
# Each argument is a package, or package:command for a tool that counts as present when its
# command is on the PATH (however it was installed).
set -u
missing=""
for item in "$@"; do
  package=${item%%:*}
  command=${item#*:}
  case " $missing " in *" $package "*) continue ;; esac
  if [ "$command" != "$item" ]; then
    command -v "$command" >/dev/null 2>&1 && continue
  elif dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    continue
  fi
  missing="$missing $package"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" != 0 ]; then
  echo "Please install:$missing (as root: apt-get install$missing)" >&2
  exit 1
fi
if ! command -v apt-get >/dev/null 2>&1; then
  echo "Please install:$missing (apt-get is not available here)" >&2
  exit 1
fi
echo "Installing:$missing"
apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $missing && exit 0
echo "Installing$missing failed; see apt-get's messages above" >&2
exit 1

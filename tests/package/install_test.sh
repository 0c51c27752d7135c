#!/bin/sh
# make install and make uninstall from a clean build folder of a copy of the source tree, with a
# file a user left in examples/: exactly the programs, manual pages, documents and the named
# examples are installed and packaged, uninstall leaves nothing behind (with or without the list
# install keeps), and zolta's examples under the build folder take reports that a rebuild keeps.
# Usage: install_test.sh SOURCE_FOLDER JOBS
set -u
source=$(cd "$1" && pwd)
jobs=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

mkdir "$work/src"
(cd "$source" && tar -cf - --exclude='./build*' --exclude=./.git .) | (cd "$work/src" && tar -xf -) ||
  fail "could not copy the source tree"
echo "a report the user left here" >"$work/src/examples/stray-report.txt"
build="$work/build"
stage="$work/stage"
make_here() { make -C "$work/src" --no-print-directory BUILD="$build" JOBS="$jobs" "$@"; }

make_here install PREFIX=/opt/zolta DESTDIR="$stage" >"$work/install.log" 2>&1 ||
  { tail -n 30 "$work/install.log"; fail "make install"; }

examples="continue.txt example.txt exchange.txt matrices.txt matrices25.txt singular.txt sys30.txt"
# The lintian override and the Debian changelog are the package's alone.
expected="bin/praxen bin/zolta share/doc/zolta/changelog.gz share/doc/zolta/copyright
  share/man/man1/praxen.1.gz share/man/man1/zolta.1.gz"
for example in $examples; do expected="$expected share/doc/zolta/examples/$example"; done
printf '%s\n' $expected | sed "s|^|$stage/opt/zolta/|" | sort >"$work/expected"
find "$stage" ! -type d | sort >"$work/installed"
cmp -s "$work/expected" "$work/installed" ||
  { diff "$work/expected" "$work/installed"; fail "the installed files differ from the list"; }
sort "$build/installed_files.txt" | cmp -s - "$work/expected" ||
  { cat "$build/installed_files.txt"; fail "install's list differs from what it installed"; }
for example in $examples; do
  cmp -s "$source/examples/$example" "$stage/opt/zolta/share/doc/zolta/examples/$example" ||
    fail "the installed $example differs from the source"
done
"$stage/opt/zolta/bin/zolta" '?' </dev/null | grep -q "ZOLTA, Ver" || fail "the installed zolta does not run"

# The package of the same build holds the same example files.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1 ||
  { tail -n 30 "$work/cpack.log"; fail "cpack"; }
dpkg-deb -c "$work"/deb/zolta_*.deb | awk '{ print $NF }' | grep '/examples/.' | sort >"$work/packaged"
for example in $examples; do echo "./usr/share/doc/zolta/examples/$example"; done | sort |
  cmp -s - "$work/packaged" || { cat "$work/packaged"; fail "the package's examples differ from the list"; }

make_here uninstall PREFIX=/opt/zolta DESTDIR="$stage" >"$work/uninstall.log" 2>&1 ||
  { cat "$work/uninstall.log"; fail "make uninstall"; }
left=$(cd "$stage" && find . -mindepth 1 ! -type d; find . -path '*zolta/share/doc/zolta*')
[ -z "$left" ] || fail "uninstall left: $left"
[ ! -e "$build/installed_files.txt" ] || fail "uninstall kept install's list"

# Without install's list, uninstall finds the files from the build.
make_here install PREFIX=/opt/zolta DESTDIR="$stage" >"$work/install2.log" 2>&1 || fail "make install again"
rm "$build/installed_files.txt"
make_here uninstall PREFIX=/opt/zolta DESTDIR="$stage" >"$work/uninstall2.log" 2>&1 ||
  { cat "$work/uninstall2.log"; fail "make uninstall without the list"; }
left=$(cd "$stage" && find . -mindepth 1 ! -type d)
[ -z "$left" ] || fail "uninstall without the list left: $left"

# zolta runs among copies of the examples in the build folder; its report stays there.
cd "$build/examples" || fail "no examples folder in the build"
for example in $examples; do cmp -s "$source/examples/$example" "$example" || fail "no copy of $example"; done
[ ! -e stray-report.txt ] || fail "the user's stray file was copied into the build"
printf 'y\nexample.txt\nreport.txt\nn\n' | ../bin/zolta >"$work/run.log" 2>&1
[ -s report.txt ] || { cat "$work/run.log"; fail "zolta wrote no report among the examples"; }
cp report.txt "$work/report.txt"
make_here build >"$work/rebuild.log" 2>&1 || { tail -n 30 "$work/rebuild.log"; fail "rebuild"; }
cmp -s report.txt "$work/report.txt" || fail "a rebuild changed the report among the examples"
[ ! -e "$work/src/examples/report.txt" ] || fail "the report landed in the source tree"
echo "install, uninstall and the examples checked"

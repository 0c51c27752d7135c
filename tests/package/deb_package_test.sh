#!/bin/sh
# The Debian package of a build folder: it builds, holds the programs, the manual pages and
# the examples, the programs run from it, and lintian finds no error in it.
# Usage: deb_package_test.sh BUILD_FOLDER SOURCE_FOLDER
set -u
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
  command -v $tool >/dev/null 2>&1 || fail "$tool is missing (make test-deps installs it)"
done

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack could not build the package"; }
set -- "$work"/out/zolta_1.1_*.deb
[ $# = 1 ] && [ -f "$1" ] || { ls "$work/out"; fail "no single zolta_1.1_<arch>.deb"; }
deb=$1

for field in Package:zolta Version:1.1 Section:math; do
  value=$(dpkg-deb -f "$deb" "${field%%:*}")
  [ "$value" = "${field#*:}" ] || fail "control field ${field%%:*} is '$value'"
done
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no Maintainer field"

dpkg-deb -c "$deb" | awk '{print $NF}' >"$work/contents"
expected="./usr/bin/zolta ./usr/bin/praxen ./usr/share/man/man1/zolta.1.gz
  ./usr/share/man/man1/praxen.1.gz ./usr/share/doc/zolta/copyright ./usr/share/doc/zolta/changelog.gz"
for example in continue.txt example.txt exchange.txt matrices.txt matrices25.txt singular.txt sys30.txt; do
  expected="$expected ./usr/share/doc/zolta/examples/$example"
done
for path in $expected; do
  grep -qx "$path" "$work/contents" || { cat "$work/contents"; fail "the package lacks $path"; }
done

root="$work/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"
out=$("$root/usr/bin/zolta" '?' </dev/null 2>&1) || fail "zolta ? ended with $?: $out"
echo "$out" | grep -q "ZOLTA, Ver 1.1" || fail "zolta ? showed: $out"
# The packaged example, listed into a file: the product's corner values.
cd "$root/usr/share/doc/zolta/examples" || fail "no examples folder"
"$root/usr/bin/praxen" matrices.txt product.txt </dev/null >"$work/praxen.log" 2>&1 ||
  { cat "$work/praxen.log"; fail "praxen ended with an error"; }
for value in 4220.0000 2460.0000; do
  grep -q "$value" product.txt || { cat product.txt; fail "the product lacks $value"; }
done
cd "$work"

lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1
status=$?
grep -v "running with root privileges" "$work/lintian.log"
[ $status = 0 ] || fail "lintian reports errors"
echo "package $(basename "$deb") checked"

#!/bin/sh
# The Debian package of a build folder: it builds, holds the programs, the manual pages, the
# examples and its documents, the programs run from it, and lintian finds nothing in it but
# the overrides it documents. make install leaves the package's own files out.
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
set -- "$work"/out/zolta_1.1-1_*.deb
[ $# = 1 ] && [ -f "$1" ] || { ls "$work/out"; fail "no single zolta_1.1-1_<arch>.deb"; }
deb=$1

for field in Package:zolta Version:1.1-1 Section:math Recommends:cups-client; do
  value=$(dpkg-deb -f "$deb" "${field%%:*}")
  [ "$value" = "${field#*:}" ] || fail "control field ${field%%:*} is '$value'"
done
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no Maintainer field"

dpkg-deb -c "$deb" | awk '{print $NF}' >"$work/contents"
expected="./usr/bin/zolta ./usr/bin/praxen ./usr/share/man/man1/zolta.1.gz
  ./usr/share/man/man1/praxen.1.gz ./usr/share/doc/zolta/copyright ./usr/share/doc/zolta/changelog.gz
  ./usr/share/doc/zolta/changelog.Debian.gz ./usr/share/lintian/overrides/zolta"
for example in continue.txt example.txt exchange.txt matrices.txt matrices25.txt singular.txt sys30.txt; do
  expected="$expected ./usr/share/doc/zolta/examples/$example"
done
for path in $expected; do
  grep -qx "$path" "$work/contents" || { cat "$work/contents"; fail "the package lacks $path"; }
done

root="$work/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"
# The copyright file in the machine-readable format: the MIT (Expat) licence of the zolta
# developers, with the licence's text, for every file.
copyright="$root/usr/share/doc/zolta/copyright"
head -n 1 "$copyright" | grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
  fail "the copyright file is not in the machine-readable format"
for line in "Files: \*" "Copyright: [0-9-]* the zolta developers" "License: Expat" \
  " THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR"; do
  grep -qx "$line" "$copyright" || { cat "$copyright"; fail "the copyright file lacks '$line'"; }
done
grep -q "the zolta developers" "$source/LICENSE" || fail "LICENSE does not name the holders"
# NEWS is the upstream changelog; the Debian changelog is beside it.
zcat "$root/usr/share/doc/zolta/changelog.gz" | cmp -s - "$source/NEWS" ||
  fail "changelog.gz is not NEWS"
zcat "$root/usr/share/doc/zolta/changelog.Debian.gz" | head -n 1 | grep -q "^zolta (1.1-1) " ||
  fail "changelog.Debian.gz does not begin with the package's version"
# The compiler's notes are gone from the programs.
for prog in zolta praxen; do
  if readelf -S "$root/usr/bin/$prog" | grep -q "\.comment"; then fail "$prog has a .comment section"; fi
done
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

# Every tag lintian gives, the informational ones too, is one the overrides name.
lintian --info --fail-on error,warning,info "$deb" >"$work/lintian.log" 2>&1
status=$?
grep -v "running with root privileges" "$work/lintian.log"
[ $status = 0 ] || fail "lintian reports tags"
if grep -q "^[EWI]: " "$work/lintian.log"; then fail "lintian reports tags"; fi

# make install (cmake --install) installs neither the override nor the Debian changelog.
stage="$work/stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr/local >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install failed"; }
[ -x "$stage/usr/local/bin/zolta" ] || fail "make install did not install zolta"
for path in share/lintian share/doc/zolta/changelog.Debian.gz; do
  [ ! -e "$stage/usr/local/$path" ] || fail "make install installed $path"
done
echo "package $(basename "$deb") checked"

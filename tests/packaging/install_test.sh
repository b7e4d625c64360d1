#!/usr/bin/env bash
# Installs the build into a temporary prefix as a user would, runs the
# installed converter, checks the manual page against --help and the bash
# completion, then builds the Debian package and checks what it installs.
#   install_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

expected_files="bin/vellumark
bin/vellumark-preview
lib/vellumark/vellumark.so
share/bash-completion/completions/vellumark
share/bash-completion/completions/vellumark-preview
share/doc/vellumark/LICENSE
share/doc/vellumark/README.md
share/doc/vellumark/changelog.gz
share/doc/vellumark/copyright
share/man/man1/vellumark-preview.1.gz
share/man/man1/vellumark.1.gz"

# 1. Into a prefix.
prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
installed=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
[ "$installed" = "$expected_files" ] || fail "installed files:
$installed"
"$prefix/bin/vellumark" --version | head -1 | grep -qx 'vellumark [0-9.]*' || fail "--version"
"$prefix/bin/vellumark" --version | grep -q 'licence' || fail "--version names no licence"

# The installed converter on the sample, textures brought along.
mkdir -p "$work/run/textures"
cp "$source_dir/samples/figure.ac" "$work/run/"
cp "$source_dir/samples/textures/face.png" "$work/run/textures/"
(cd "$work/run" && "$prefix/bin/vellumark" -q --copy-textures figure.ac -o out/figure.pz3) ||
  fail "the installed converter failed"
for file in figure.mtl figure.obj figure.pz3 face.png; do
  [ -s "$work/run/out/$file" ] || fail "out/$file was not written"
done
cmp -s "$work/run/out/figure.obj" "$source_dir/tests/cli/expected/figure.obj" || fail "figure.obj differs"
"$prefix/bin/vellumark-preview" "$work/run/out/figure.pz3" --size 64x64 || fail "the installed preview failed"
[ -s "$work/run/out/figure.preview.png" ] || fail "the preview wrote no image"

# 2. The manual page mentions every option of --help.
help=$("$prefix/bin/vellumark" --help)
options=$(printf '%s\n' "$help" | grep -E '^  -' | grep -oE -- '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u)
[ -n "$options" ] || fail "no options found in --help"
# The pages are installed compressed.
mkdir "$work/manual"
for page in vellumark vellumark-preview; do
  gzip -dc "$prefix/share/man/man1/$page.1.gz" >"$work/manual/$page.1" || fail "$page.1.gz is not gzip"
done
manual=$work/manual/vellumark.1
for option in $options; do
  escaped=${option//-/\\-}
  grep -qF -- "$escaped" "$manual" || fail "the manual page does not mention $option"
done
if command -v groff >/dev/null; then
  for page in "$manual" "$work/manual/vellumark-preview.1"; do
    groff -man -Tutf8 -ww -z "$page" 2>"$work/groff.log" || fail "groff: $(cat "$work/groff.log")"
    [ ! -s "$work/groff.log" ] || fail "groff on $page: $(cat "$work/groff.log")"
  done
fi

# 3. The completion offers the options.
completion=$prefix/share/bash-completion/completions/vellumark
offered=$(bash -c 'source "$1"; COMP_WORDS=(vellumark --co); COMP_CWORD=1; _vellumark; echo "${COMPREPLY[*]}"' \
  _ "$completion")
[ "$offered" = "--copy-textures" ] || fail "completion of --co gave: $offered"
for option in $options; do
  grep -qF -- "$option" "$completion" || fail "the completion does not know $option"
done

# 4. The Debian package installs the same under /usr.
if command -v dpkg-deb >/dev/null && command -v cpack >/dev/null; then
  (cd "$work" && cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/package" >/dev/null) ||
    fail "cpack"
  deb=$(ls "$work"/package/*.deb)
  packaged=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sed 's|^\./usr/||' | sort)
  [ "$packaged" = "$expected_files" ] || fail "packaged files:
$packaged"
  depends=$(dpkg-deb -f "$deb" Depends)
  # The runtimes, and the libraries that vellumark-preview and --preview
  # load (stb, tinyobjloader).
  for runtime in libc6 libstdc++6 libstb libtinyobjloader; do
    [[ $depends == *"$runtime"* ]] || fail "the package does not depend on $runtime: $depends"
  done
  # Its programs and plug-in are stripped.
  mkdir "$work/unpacked"
  dpkg-deb -x "$deb" "$work/unpacked"
  for binary in usr/bin/vellumark usr/bin/vellumark-preview usr/lib/vellumark/vellumark.so; do
    if readelf -S "$work/unpacked/$binary" | grep -q '\.symtab'; then
      fail "$binary is not stripped"
    fi
  done
else
  echo "dpkg-deb or cpack missing: the package is not checked"
  [ "${CI:-}" != true ] || fail "dpkg-deb and cpack are needed under CI"
fi
echo "installed, run and packaged"

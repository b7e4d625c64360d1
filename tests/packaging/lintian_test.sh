#!/usr/bin/env bash
# The Debian package, built from the build folder as cpack builds it, passes
# lintian without errors. Skipped (exit 77) where lintian is missing, but for
# CI, where it must be there.
#   lintian_test.sh BUILD_DIR
set -euo pipefail
build_dir=$1

if ! command -v lintian >/dev/null || ! command -v cpack >/dev/null || ! command -v dpkg-deb >/dev/null; then
  echo "lintian, cpack or dpkg-deb is missing (Debian: lintian; scripts/install-deps --tests installs it)"
  [ "${CI:-}" != true ] || exit 1
  echo "skipping the package's lintian check"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log"
  echo "FAIL: cpack"
  exit 1
}
deb=$(ls "$work"/package/*.deb)
# Errors fail the test; warnings are shown.
if ! lintian --fail-on error "$deb" 2>&1 | tee "$work/lintian.log"; then
  echo "FAIL: lintian reports errors on $(basename "$deb")"
  exit 1
fi
echo "lintian: no errors on $(basename "$deb")"

# The job of a Windows test in the emulated machine (run by guest_init with
# the shared folder at /io): the files of the run go back where they lie on
# the test's machine (so every path of the run is the same), Wine gets a
# prefix where the test's would be, ac3d.exe runs with the test's arguments
# in the test's folder, and that folder and the prefix's drive C come back.
set -u
tar -x -C / -f /io/files.tar
# What came through the shared folder is checked before it runs.
sha256sum -c /io/files.sha256 >/io/copied.log 2>&1 || { echo "the files did not arrive whole"; exit 3; }
while IFS= read -r line; do
  case "$line" in
    prefix=*) prefix=${line#prefix=} ;;
    folder=*) folder=${line#folder=} ;;
  esac
done </io/where
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
wine wineboot --init </dev/null >/dev/null 2>&1
wineserver --wait
set --
while IFS= read -r argument; do
  set -- "$@" "$argument"
done </io/arguments
cd "$folder" || exit 1
wine "$@" >/io/stdout 2>/io/stderr
echo $? >/io/wine.status
wineserver --wait
cd /
set -- "${folder#/}"
for test_folder in "${prefix#/}"/drive_c/vellumark\ test*; do
  [ -e "$test_folder" ] && set -- "$@" "$test_folder"
done
tar -c -f /io/back.tar "$@"

#!/usr/bin/env bash
# The bash completion of vellumark and vellumark-preview, driven through its
# completion functions as bash calls them, in a folder of awkward names.
#   completion_test.sh COMPLETION_FILE
set -euo pipefail
completion=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

cd "$work"
touch "robot arm.ac" "UPPER.AC" "plain.ac" "notes.txt" "scene one.pz3" "old.PZ3" "shot.png"
mkdir "sub dir"

# complete FUNCTION WORD... : the replies, one a line, sorted. The words are
# split as bash splits them by default, "=" being a word of its own.
complete_words()
{
    local function=$1
    shift
    bash -c '
        source "$1"; function=$2; shift 2
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        "$function"
        printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$function" "$@" | sed '/^$/d' | LC_ALL=C sort
}

expect()
{
    local what=$1 expected=$2
    shift 2
    local got
    got=$(complete_words "$@")
    if [ "$got" != "$expected" ]; then
        echo "FAIL: $what: completing '${*:2}' gave:"
        printf '%s\n' "$got" | sed 's/^/    [/; s/$/]/'
        echo "  expected:"
        printf '%s\n' "$expected" | sed 's/^/    [/; s/$/]/'
        failures=$((failures + 1))
    fi
}

# The converter's inputs: .ac files in any letter case and folders, a name
# with blanks one word.
expect "inputs" "UPPER.AC
plain.ac
robot arm.ac
sub dir" _vellumark vellumark ""
expect "a name with a blank" "robot arm.ac" _vellumark vellumark ro
expect "an upper-case extension" "UPPER.AC" _vellumark vellumark U
expect "after another input" "robot arm.ac" _vellumark vellumark plain.ac "rob"
# --output as a word of its own, joined by "=" (split off by bash, or kept
# in the word where "=" does not break words), and -d.
expect "-o" "old.PZ3
scene one.pz3
sub dir" _vellumark vellumark -o ""
expect "--output= split" "scene one.pz3" _vellumark vellumark --output = sc
expect "--output= with nothing yet" "old.PZ3
scene one.pz3
sub dir" _vellumark vellumark --output =
expect "--output= in one word" "--output=scene one.pz3" _vellumark vellumark --output=sc
expect "-d takes folders" "sub dir" _vellumark vellumark -d ""
expect "options" "--copy-textures" _vellumark vellumark --co
expect "--object takes a name, not a file" "" _vellumark vellumark --object ""

# The preview's scenes, images and views.
expect "preview scenes" "old.PZ3
scene one.pz3
sub dir" _vellumark_preview vellumark-preview ""
expect "preview scene with a blank" "scene one.pz3" _vellumark_preview vellumark-preview sc
expect "preview image" "shot.png
sub dir" _vellumark_preview vellumark-preview "scene one.pz3" -o ""
expect "preview views" "three-quarter
top" _vellumark_preview vellumark-preview --view t
expect "preview --view=" "front" _vellumark_preview vellumark-preview --view = f
expect "preview options" "--no-skeleton" _vellumark_preview vellumark-preview --no

# Both programs are bound to their functions.
bound=$(bash -c 'source "$1"; complete -p vellumark vellumark-preview' _ "$completion")
[[ $bound == *"-F _vellumark vellumark"* && $bound == *"-F _vellumark_preview vellumark-preview"* ]] || {
  echo "FAIL: the programs are not bound: $bound"
  failures=$((failures + 1))
}

if ((failures > 0)); then
  exit 1
fi
echo "completion: every case completed as expected"

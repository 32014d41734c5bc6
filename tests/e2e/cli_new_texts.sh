#!/usr/bin/env bash
# varnix new: a text or a path longer than its field, or a job file in a
# missing folder, is refused naming why; texts in the code page are taken whole.
set -euo pipefail

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/lib/common.sh"
export VARNIX_REGISTRY="$work/registry.ini" XDG_CONFIG_HOME="$work/config"
varnix="$VARNIX_BIN/cli/varnix"
repeat() { local out="" i; for ((i = 0; i < $2; i++)); do out+="$1"; done; printf '%s' "$out"; }

# Each case: expected exit code, text the message holds ("" when taken), flags;
# the job's type is $type.
n=0
type=print
check() {
    local code=$1 message=$2
    shift 2
    n=$((n + 1))
    local out="$work/case$n.qjb"
    expect_exit "$code" "$varnix" new --type "$type" -o "$out" "$@"
    if [ -n "$message" ]; then
        grep -qF -- "$message" "$work/err" || fail "case $n: $(cat "$work/err")"
        [ ! -e "$out" ] || fail "case $n: a job file was saved"
    else
        [ -e "$out" ] || fail "case $n: no job file"
    fi
}

e=$(printf '\xc3\xa9')  # é, one character of the code page
check 2 "--label-text: a label text holds at most 255 characters; this one has 256." \
    --label-text "$(repeat x 256)"
check 0 "" --label-text "$(repeat "$e" 255)"
check 2 "--volume: a volume name holds at most 31 characters; this one has 32." \
    --label-text x --volume "$(repeat v 32)"
check 0 "" --label-text x --volume "$(repeat "$e" 31)"
check 2 "--name: a job name holds at most 31 characters; this one has 32." \
    --label-text x --name "$(repeat "$e" 32)"
check 0 "" --label-text x --name "$(repeat "$e" 31)"
# "Ã©" is in the code page; as bytes there it is "é" in UTF-8. A label text
# and a volume name are sent as they stand; a job name would name its folder.
check 0 "" --label-text 'Ã©' --volume 'Ã©'
check 2 '"JÃ©" cannot be used as it is: in the server'"'"'s code page (Windows-1252) its bytes are those of "Jé" in UTF-8' \
    --label-text x --name 'JÃ©'
! grep -qF "cannot hold" "$work/err" || fail "the name is said to be outside the code page"

# A path of N characters in the code page (its folder's name then letters, or
# accented letters, each one character there and two bytes in UTF-8).
path_of() { printf '%s/%s%s' "$work" "$(repeat "${3:-p}" "${2:-0}")" "$(repeat p $(($1 - ${#work} - 1 - ${2:-0})))"; }
# A path cut to fit would name another file, which the copy then cannot find.
for field in "--print-file:a print file" "--merge-file:a merge file"; do
    flag=${field%%:*}
    more=(); [ "$flag" = --merge-file ] && more=(--print-file "$work/label.std")
    check 2 "$flag: ${field#*:}'s path holds at most 259 characters; this one has 260." \
        "${more[@]}" "$flag" "$(path_of 260)"
    check 0 "" "${more[@]}" "$flag" "$(path_of 259)"
done
type=image
check 2 "--image: an image file's path holds at most 259 characters; this one has 260." \
    --image "$(path_of 260)"
check 2 "--image: an image file's path holds at most 259 characters; this one has 260." \
    --image "$(path_of 260 100 "$e")"
image=$(path_of 259 100 "$e")
check 0 "" --image "$image"
"$varnix" show "$work/case$n.qjb" >"$work/out"
grep -qxF "ImageFile: $image" "$work/out" || fail "the image path is not held whole: $(cat "$work/out")"
type=print

"$varnix" new --type print --label-text 'Ã©' -o "$work/label.qjb" 2>/dev/null
[ "$(dd if="$work/label.qjb" bs=1 skip=410 count=3 status=none | od -An -tx1 | tr -d ' ')" = c3a900 ] ||
    fail "the label text is not held byte for byte"

# A job file in a folder that is not there: that is the reason, not "already exists".
expect_exit 1 "$varnix" new --type print --label-text x -o "$work/missing/x.qjb"
grep -qF "Unable to save job file $work/missing/x.qjb: the folder $work/missing does not exist." \
    "$work/err" || fail "missing folder: $(cat "$work/err")"
! grep -q "already exists" "$work/err" || fail "missing folder told as an existing file"
echo ok

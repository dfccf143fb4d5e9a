#!/usr/bin/env bash
# Installs into a folder, then reads the man page as man renders it and drives the completion as
# bash does: every option of --help in the page, `--for` completed to --format, `--format=`
# to the formats --help names and `--manifest` to the files there.
set -euo pipefail
build=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/p" >/dev/null
page="$work/p/share/man/man1/dayframes.1.gz"
completion="$work/p/share/bash-completion/completions/dayframes"
help=$(QT_QPA_PLATFORM=offscreen "$work/p/bin/dayframes" --help)

# No hyphenation or justification, so each option stands whole.
warnings=$(MANWIDTH=100 man --warnings --nh --nj -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns: $warnings"
rendered=$(MANWIDTH=100 man --nh --nj -l "$page" 2>/dev/null)
options=$(sed -n 's/^ *\(-., \)\{0,1\}\(--[a-z-]*\).*/\2/p' <<<"$help")
[ "$(wc -l <<<"$options")" -ge 20 ] || fail "--help lists only: $options"
for option in $options; do
  grep -qE -- "^ +(-., )?$option(=| |$)" <<<"$rendered" || fail "the man page lacks $option"
done
grep -q "^EXIT STATUS" <<<"$rendered" || fail "no exit status section"

# The formats as --help gives them: "bmp, jpeg, jpg or png: how each frame is stored".
formats=$(sed -n 's/^ *--format=FORMAT *\(.*\): how each frame.*/\1/p' <<<"$help" |
          sed 's/,//g; s/ or / /')
[ -n "$formats" ] || fail "no formats in --help"

mkdir "$work/here" && touch "$work/here/rows.csv"
COMPLETION=$completion FORMATS=$formats HERE=$work/here bash --norc --noprofile -c '
  source "$COMPLETION"
  complete -p dayframes | grep -q -- "-F _dayframes" || { echo "not registered"; exit 1; }
  ask() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=(); _dayframes; echo "${COMPREPLY[*]}"; }
  # COMP_WORDBREAKS holds "=": bash hands over "--format" "=" "" and "--format" "=" "jp".
  [ "$(ask dayframes --for)" = "--format" ] || { echo "--for: $(ask dayframes --for)"; exit 1; }
  [ "$(ask dayframes --format = "")" = "$FORMATS" ] || { echo "--format=: $(ask dayframes --format = "")"; exit 1; }
  [ "$(ask dayframes --format = jp)" = "jpeg jpg" ] || { echo "--format=jp: $(ask dayframes --format = jp)"; exit 1; }
  [ "$(ask dayframes --format "")" = "$FORMATS" ] || { echo "--format _: $(ask dayframes --format "")"; exit 1; }
  [ "$(ask dayframes --format=p)" = "--format=png" ] || { echo "one word: $(ask dayframes --format=p)"; exit 1; }
  cd "$HERE"
  [ "$(ask dayframes --manifest r)" = "rows.csv" ] || { echo "--manifest _: $(ask dayframes --manifest r)"; exit 1; }
  [ "$(ask dayframes --manifest=r)" = "--manifest=rows.csv" ] || { echo "--manifest=: $(ask dayframes --manifest=r)"; exit 1; }
' || fail "completion"
echo "PASS: the man page has every option of --help; the completion completes options, formats and files"

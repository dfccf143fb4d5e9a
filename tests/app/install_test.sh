#!/usr/bin/env bash
# Installs the system layout under a prefix and checks where its files lie; refuses the portable
# folder under /usr; installs the portable folder into a prefix whose name holds a space, checks
# its desktop entry (valid, absolute, quoted), then starts the installed program the way the entry
# says and waits for its window: on a machine that has none of our faces it lays the strip out in
# the face the folder carries, at its 16 px.
set -euo pipefail
build=$1
no_faces=$2  # a fontconfig set-up without Monapo or Ume

work=$(mktemp -d)
app=
cleanup() {
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

system="$work/system"
cmake --install "$build" --prefix "$system" >/dev/null
for f in bin/dayframes share/applications/dayframes.desktop share/man/man1/dayframes.1.gz \
         share/icons/hicolor/64x64/apps/dayframes.png share/bash-completion/completions/dayframes; do
  [ -e "$system/$f" ] || fail "$f not installed in the system layout"
done
[ ! -e "$system/dayframes" ] || fail "the system layout installed the portable folder"
out=$(desktop-file-validate "$system/share/applications/dayframes.desktop" 2>&1) ||
  fail "desktop-file-validate rejects the system entry: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"

# Staged under DESTDIR, so a failure to refuse writes nothing of the machine's.
if DESTDIR="$work/root" cmake --install "$build" --component portable --prefix /usr \
    >"$work/refused" 2>&1; then
  fail "the portable folder installed under /usr"
fi
grep -q "not into /usr" "$work/refused" || fail "no reason given: $(cat "$work/refused")"
[ ! -e "$work/root/usr/dayframes" ] || fail "the refused install wrote the program"

prefix="$work/my tools/dayframes"
cmake --install "$build" --component portable --prefix "$prefix" >/dev/null

for f in dayframes dayframes.png dayframes.desktop fonts/monapo.ttf fonts/monapo-licence.txt; do
  [ -e "$prefix/$f" ] || fail "$f not installed"
done
[ -x "$prefix/dayframes" ] || fail "the program is not executable"

entry="$prefix/dayframes.desktop"
out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate rejects the entry: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
value() { sed -n "s/^$1=//p" "$entry"; }
[ "$(value Exec)" = "\"$prefix/dayframes\"" ] || fail "Exec is '$(value Exec)'"
[ "$(value Icon)" = "$prefix/dayframes.png" ] || fail "Icon is '$(value Icon)'"
[ "$(value Path)" = "$prefix" ] || fail "Path is '$(value Path)'"

# The Exec value, unquoted as a launcher does (this one has no escapes), started from Path.
program=$(value Exec)
program=${program#\"}
program=${program%\"}
[ -x "$program" ] || fail "Exec does not name the installed program"
log="$work/log"
(cd "$(value Path)" && QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='dayframes.window=true' \
  FONTCONFIG_FILE="$no_faces" exec "$program" >"$log" 2>&1) &
app=$!
for _ in $(seq 100); do
  if grep -q 'shown: Form1' "$log"; then
    grep -q 'label face: Monapo 16px' "$log" ||
      fail "the strip is not in the folder's own face: $(grep 'label face' "$log")"
    echo "PASS: installed entry starts the program, in the folder's own face"
    exit 0
  fi
  kill -0 "$app" 2>/dev/null || fail "the program ended: $(cat "$log")"
  sleep 0.1
done
fail "no window within 10 s: $(cat "$log")"

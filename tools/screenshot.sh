#!/usr/bin/env bash
# Runs the real program under Xvfb on a Japanese desktop, presses Execute and Yes, and writes
# docs/window.png, docs/confirm.png and docs/frame.png (one frame the run wrote, as PNG).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target dayframes

work=$(mktemp -d)
display=":$(( 90 + RANDOM % 100 ))"
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

window_id() { xwininfo -root -tree | awk -v t="\"$1\":" '$2 == t { print $1; exit }'; }
wait_window() {
  for _ in $(seq 100); do id=$(window_id "$1"); [ -n "$id" ] && { echo "$id"; return; }; sleep 0.1; done
  echo "no window $1" >&2; exit 1
}
press() { xdotool windowfocus "$1"; sleep 0.3; xdotool key "$2"; }

# A copy of the program in a scratch folder, since it writes its frames beside itself.
cp build/default/app/dayframes "$work/"
XDG_RUNTIME_DIR=$work LANG=ja_JP.UTF-8 "$work/dayframes" >/dev/null 2>&1 &
app=$!

form=$(wait_window Form1)
sleep 0.5
import -window "$form" docs/window.png
press "$form" space
confirm=$(wait_window "本当にやる?")
sleep 0.3
import -window root -crop 400x260+120+80 +repage docs/confirm.png
press "$confirm" Return
done_box=$(wait_window "どうでもいいけど")
press "$done_box" Return

frame=$(find "$work" -name '*000015.bmp' | head -n 1)
convert "$frame" docs/frame.png
echo "wrote docs/window.png docs/confirm.png docs/frame.png (from $(basename "$frame"))"

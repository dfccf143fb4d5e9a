#!/usr/bin/env bash
# Runs the real program on a Japanese desktop (Xvfb, openbox, LANG=ja_JP.UTF-8), presses Execute
# and はい, and writes docs/window.png, docs/confirm.png, docs/done.png and docs/frame.png (one
# frame the run wrote, as PNG). The window pictures include the window manager's frame.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target dayframes

work=$(mktemp -d)
app_pid=
source tools/desktop.sh
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
  stop_desktop
  rm -rf "$work"
}
trap cleanup EXIT

# The frame window openbox puts around a client: the client's parent below the root.
frame_of() { xwininfo -children -id "$1" | sed -n 's/^  Parent window id: \(0x[0-9a-f]*\).*/\1/p'; }
shoot() {
  xdotool windowactivate --sync "$1" 2>/dev/null
  sleep 0.4
  import -window "$(frame_of "$1")" "$2"
}

start_desktop
start_program build/default/app/dayframes
form=$(wait_window Form1)
sleep 0.3
shoot "$form" docs/window.png
xdotool key space
confirm=$(wait_window "本当にやる?")
shoot "$confirm" docs/confirm.png
xdotool key Return
done_box=$(wait_window "どうでもいいけど")
shoot "$done_box" docs/done.png
xdotool key Return

frame=$(find "$app_dir" -name '*000015.bmp' | head -n 1)
convert "$frame" docs/frame.png
echo "wrote docs/window.png docs/confirm.png docs/done.png docs/frame.png (from $(basename "$frame"))"

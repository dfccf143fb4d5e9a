#!/usr/bin/env bash
# The real program on a real Japanese desktop (Xvfb, openbox, LANG=ja_JP.UTF-8), driven by
# xdotool: the outer frame where the layout puts it, the taskbar's name, Enter on Execute -> はい
# writing the defaults' 240 frames and showing the completion box, the boxes centred and
# transient, a minimised box coming back with the window, Enter pressed quickly on a stepper
# counting every press, a radio choice and a date typed and picked from the keyboard, a close
# request during a run ignored, and a close request afterwards ending the program. Fails, never
# skips, where no X server can start.
set -euo pipefail
program=$(realpath "$1")

# In memory where it can be: the runs below need their 1.7 GB plus the program's free margin,
# which a nearly full disk would refuse.
work=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
app_pid=
# shellcheck source=../../tools/desktop.sh
source "$(dirname "$0")/../../tools/desktop.sh"
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
  stop_desktop
  rm -rf "$work"
}
trap cleanup EXIT
fail() { desktop_fail "$*"; }
activate() { xdotool windowactivate --sync "$1" 2>/dev/null; }  # it may warn of a box
frames() { find "$app_dir" -name '*.bmp' | wc -l; }
# Whether the two "x y width height" frames have their centres within a pixel of each other.
centred() {
  awk -v a="$1" -v b="$2" 'BEGIN {
    split(a, p, " "); split(b, q, " ")
    dx = (2 * p[1] + p[3]) - (2 * q[1] + q[3]); dy = (2 * p[2] + p[4]) - (2 * q[2] + q[4])
    exit !(dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2) }'
}
viewable() { xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }
click() { xdotool mousemove --window "$form" "$1" "$2" click --repeat "${3:-1}" --delay 40 1; }

start_desktop
start_program "$program"
form=$(wait_window Form1)

# The window manager adds its frame a few milliseconds after the window is shown.
want="192 107 247 280"
for _ in $(seq 30); do [ "$(outer_geometry "$form")" = "$want" ] && break; sleep 0.1; done
[ "$(outer_geometry "$form")" = "$want" ] ||
  fail "outer frame is $(outer_geometry "$form"), not $want (x y width height)"
echo "ok: outer frame $want"
icon_name=$(xprop -id "$form" _NET_WM_ICON_NAME | sed -n 's/.*= "\(.*\)"/\1/p')
[ "$icon_name" = "dayframes" ] || fail "the taskbar entry reads '$icon_name', not dayframes"

# Execute has the focus at start: keypad Enter presses it; Return answers the default, はい.
activate "$form"
xdotool key KP_Enter
confirm=$(wait_window "本当にやる?")
for _ in $(seq 20); do centred "$(outer_geometry "$confirm")" "$want" && break; sleep 0.05; done
xprop -id "$confirm" WM_TRANSIENT_FOR | grep -qi "$(printf '0x%x' "$form")" ||
  fail "the confirmation is not transient for the window"
centred "$(outer_geometry "$confirm")" "$want" ||
  fail "the confirmation's frame $(outer_geometry "$confirm") is not centred on the window's"
xdotool windowminimize "$confirm"
sleep 1
viewable "$confirm" && viewable "$form" || fail "a minimised box left the screen"
activate "$confirm"
xdotool key Return
done_box=$(wait_window "どうでもいいけど")
[ "$(frames)" -eq 240 ] || fail "$(frames) frames written, not 240"
activate "$done_box"
xdotool key Return
echo "ok: Enter on Execute -> はい wrote 240 frames and showed the centred boxes"

# A run long enough to be caught: interval 1 (a click down from 15, then Enter pressed 13 times
# quickly on the focused button, each press counted), hours 00 to 02.
click 162 184     # BtnUD21
xdotool key --delay 15 $(printf 'Return %.0s' $(seq 13))
click 92 184      # BtnUD10
# 32 bits from the keyboard: Up on 24bit wraps round to the group's other button.
click 30 104      # RBtn00
xdotool key Up
# A date typed as people write it over the year field, then the next day picked from the
# calendar: F4 opens it, Right, Enter takes the day.
click 34 218      # DTP0's year
xdotool type --delay 60 "2024/3/15"
xdotool key F4
sleep 0.3
xdotool key Right Return
sleep 0.3
tomorrow=240316
activate "$form"
xdotool mousemove --window "$form" 109 20 click 1  # Btn1
confirm=$(wait_window "本当にやる?")
activate "$confirm"
rm -rf "${app_dir:?}"/[0-9]*
xdotool key Return
for _ in $(seq 500); do [ "$(frames)" -gt 0 ] && break; sleep 0.01; done
wmctrl -i -c "$form"  # the window manager's close request, as the close box sends it
during=$(frames)
[ "$during" -lt 7200 ] || fail "the run ended before the close request could be sent"
done_box=$(wait_window "どうでもいいけど")
[ "$(frames)" -eq 7200 ] || fail "$(frames) frames written, not 7200"
[ -d "$app_dir/$tomorrow/${tomorrow}01" ] || fail "the run did not take the typed and picked day $tomorrow"
size=$(stat -c %s "$app_dir/$tomorrow/${tomorrow}00/${tomorrow}000000.bmp")
[ "$size" -eq $((54 + 320 * 240 * 4)) ] || fail "a frame of $size bytes: the arrow key did not select 32bit"
activate "$done_box"
xdotool key Return
sleep 0.3
kill -0 "$app_pid" 2>/dev/null || fail "the program ended after a close request during its run"
xwininfo -id "$form" >/dev/null 2>&1 || fail "the window is gone after the run"
echo "ok: a close request during the run (at frame $during of 7200) was ignored"
echo "ok: Up selected 32bit; 2024/3/15 typed, then the calendar's next day, gave $tomorrow"

# Start 02, end 02: the hour box, centred on the screen.
click 40 184 2    # BtnUD00
activate "$form"
xdotool key Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab  # round to Execute
xdotool mousemove --window "$form" 109 20 click 1
hour_box=$(wait_window "dayframes")
for _ in $(seq 20); do centred "$(outer_geometry "$hour_box")" "0 0 1024 768" && break; sleep 0.05; done
centred "$(outer_geometry "$hour_box")" "0 0 1024 768" ||
  fail "the hour box's frame $(outer_geometry "$hour_box") is not centred on the screen"
activate "$hour_box"
xdotool key Return
sleep 0.3
echo "ok: the hour box is centred on the screen"

wmctrl -i -c "$form"
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "a close request after the run did not end the program"
status=0
wait "$app_pid" || status=$?
[ "$status" -eq 0 ] || fail "the program exited with $status: $(tail -n 30 "$work/app.log")"
app_pid=
echo "PASS: the window on a Japanese desktop"

# Sourced by the desktop test and the screenshot script: a real Japanese desktop (Xvfb with the
# openbox window manager, LANG=ja_JP.UTF-8) and helpers to find and drive the program's windows.
# The caller sets `work` to a scratch folder and calls stop_desktop on exit.

# The tools below print window titles in the shell's own locale: without a UTF-8 one, xwininfo
# escapes the Japanese titles and no box would ever be found.
export LC_ALL=C.UTF-8

desktop_fail() { echo "FAIL: $*" >&2; exit 1; }

start_desktop() {
  local tool
  for tool in Xvfb openbox xdotool xwininfo xprop wmctrl; do
    command -v "$tool" >/dev/null || desktop_fail "$tool is missing; bash tools/setup.sh installs it"
  done
  # Xvfb picks a free display itself and writes its number to fd 3. -noreset: without it the
  # server resets whenever its last client leaves, and a poll below that ends just as openbox
  # connects takes openbox's connection with it.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local _
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] ||
    desktop_fail "no X server could start (Xvfb: $(tail -n 3 "$work/xvfb.log" | tr '\n' ' '))"
  export DISPLAY=":$(head -n 1 "$work/display")"
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  openbox_pid=$!
  local restarted=
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    if [ -z "$restarted" ] && ! kill -0 "$openbox_pid" 2>/dev/null; then
      restarted=yes  # once: it may have lost its connection at the start
      openbox --sm-disable >>"$work/openbox.log" 2>&1 &
      openbox_pid=$!
    fi
    sleep 0.1
  done
  desktop_fail "openbox did not start: $(cat "$work/openbox.log"); Xvfb: $(cat "$work/xvfb.log")"
}

stop_desktop() {
  if [ -n "${openbox_pid:-}" ]; then kill "$openbox_pid" 2>/dev/null || true; fi
  if [ -n "${xvfb_pid:-}" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}

# Starts a copy of the program in a folder of its own (it writes its frames beside itself), on
# the Japanese desktop. Sets app_pid and app_dir.
start_program() {
  app_dir="$work/app"
  mkdir -p "$app_dir" "$work/runtime"
  chmod 700 "$work/runtime"
  cp "$1" "$app_dir/dayframes"
  # The faces the program carries, unless the caller wants it without them.
  if [ -z "${no_bundled_faces:-}" ] && [ -d "$(dirname "$1")/fonts" ]; then
    cp -r "$(dirname "$1")/fonts" "$app_dir/"
  fi
  LANG=ja_JP.UTF-8 LC_ALL= LANGUAGE= XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
    "$app_dir/dayframes" >"$work/app.log" 2>&1 &
  app_pid=$!
}

# The id of the window with this exact title, waiting up to 10 s for it; Qt's 1x1 group leader,
# which carries the application's name, is not one. (xwininfo, since xdotool's search does not
# match titles outside ASCII.)
wait_window() {
  local _ id
  for _ in $(seq 100); do
    id=$(xwininfo -root -tree |
      awk -v t="\"$1\":" '$2 == t && !/ 1x1\+/ { print $1; exit }')
    [ -n "$id" ] && { printf '%d\n' "$id"; return 0; }
    sleep 0.1
  done
  desktop_fail "no window \"$1\" (program log: $(tr '\n' ' ' <"$work/app.log"))"
}

# "x y width height" of the window's frame as the window manager draws it.
outer_geometry() {
  local info x y w h extents l r t b
  info=$(xwininfo -id "$1")
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  w=$(sed -n 's/.*Width: *//p' <<<"$info")
  h=$(sed -n 's/.*Height: *//p' <<<"$info")
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
  IFS=, read -r l r t b <<<"${extents:-0,0,0,0}"
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

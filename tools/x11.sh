# Helpers of the scripts that drive a window on a virtual X screen (Xvfb) under a window
# manager (openbox), as a user would: sourced by tools/try-window.sh, tools/screenshots.sh and
# tools/test-windows-gui.sh, not run. The caller keeps `pids`, the processes it stops on exit.

# Starts the screen DISPLAY (WxH, 1280x1024 unless given) and the window manager on it.
start_screen() {
  export DISPLAY=$1
  Xvfb "$DISPLAY" -screen 0 "${2:-1280x1024}x24" -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
  openbox >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
}

# The id of the first window whose name holds $1 (xwininfo reads the UTF-8 name); empty when
# there is none. A caption that begins with TEXT is asked for as "\"TEXT".
window_id() { xwininfo -root -tree | grep -F "$1" | head -1 | awk '{print $1}' || true; }

# The id of the first window whose caption begins with $1, once it is shown: up to 60 s (the
# first start of wine on a fresh prefix is slow); fails with a message when none appears.
wait_window() {
  local id=
  for _ in $(seq 240); do
    id=$(window_id "\"$1")
    [ -n "$id" ] && xwininfo -id "$id" | grep -q 'IsViewable' && break
    id=
    sleep 0.25
  done
  [ -n "$id" ] || { echo "no window \"$1\" appeared" >&2; return 1; }
  echo "$id"
}

# The window's frame on the screen, "X Y W H": its client area and the frame extents the
# window manager set.
frame() {
  local id=$1 x y w h l r t b
  read -r x y w h < <(xwininfo -id "$id" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}')
  read -r l r t b < <(xprop -id "$id" _NET_FRAME_EXTENTS | tr -d ',' | awk '{print $3, $4, $5, $6}')
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

#!/usr/bin/env bash
# Makes the README's pictures of the three screens in docs/: the window under
# a virtual X server (screen-window.png), the image (screen-image.png) and the
# terminal in a tmux pane of 160 x 60 cells (screen-terminal.txt). Uses the
# program of build/ (scripts/run.sh builds it) or the one named in $1.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
program=${1:-$here/build/app/shxtext}
docs="$here/docs"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$docs"
cd "$here"
answers='fonts/shxsans\nGrüße aus Köln\n15\n'
export LC_ALL=C.UTF-8 SHXTEXT_IMAGE="$work/unused.png"

# The image.
printf "$answers" | SHXTEXT_SCREEN=image SHXTEXT_IMAGE="$docs/screen-image.png" "$program" >/dev/null 2>&1

# The window: Xvfb picks a free display and says which on descriptor 3.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 2>/dev/null &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(cat "$work/display")"
mkfifo "$work/input"
DISPLAY=$display SHXTEXT_SCREEN=window "$program" <"$work/input" >/dev/null &
shxtext=$!
exec 4>"$work/input"
printf "$answers" >&4
window=$(DISPLAY=$display xdotool search --sync --onlyvisible --name '^shxtext$' | head -n 1)
sleep 0.5
# The window is cut from the whole screen: xwdtopnm misreads the colours of
# the window's own 32-bit visual.
left=$(DISPLAY=$display xwininfo -id "$window" | awk '/Absolute upper-left X/ {print $4}')
top=$(DISPLAY=$display xwininfo -id "$window" | awk '/Absolute upper-left Y/ {print $4}')
DISPLAY=$display xwd -silent -root | xwdtopnm 2>/dev/null |
  pnmcut -left "$left" -top "$top" -width 640 -height 480 | pnmtopng >"$docs/screen-window.png"
DISPLAY=$display xdotool key --window "$window" space 2>/dev/null || true
wait "$shxtext"
exec 4>&-
kill "$xvfb"
wait "$xvfb" || true

# The terminal: the symbol art in a tmux pane, as text.
socket="$work/tmux.socket"
printf 'set -g status off\n' >"$work/tmux.conf"
tmux -S "$socket" -f "$work/tmux.conf" new-session -d -s shots -x 160 -y 60 -c "$here" \
  env -u DISPLAY -u WAYLAND_DISPLAY "$program"
tmux -S "$socket" send-keys -t shots 'fonts/shxsans' Enter 'Grüße aus Köln' Enter 15 Enter
for _ in $(seq 100); do
  [ "$(tmux -S "$socket" display-message -p -t shots '#{alternate_on}')" = 1 ] && break
  sleep 0.1
done
sleep 0.5
tmux -S "$socket" capture-pane -p -t shots >"$docs/screen-terminal.txt"
tmux -S "$socket" send-keys -t shots q
tmux -S "$socket" kill-server
echo "pictures in $docs" >&2

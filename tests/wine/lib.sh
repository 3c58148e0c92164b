# Sourced by the scripts that drive window programs under Wine (the window
# tests, bench/wine_cpu.sh): finding a window and pressing at a place in it.

# window_of TITLE: prints the id of the visible window with that title once
# it is there (up to 15 s); fails when none comes.
window_of() {
  local id
  for _ in $(seq 150); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# click WINDOW "X Y": a left click at that place of the window.
click() {
  # shellcheck disable=SC2086
  xdotool mousemove --window "$1" $2 click 1
  sleep 0.3
}

# Shared by scripts/test and scripts/run: set-up check, build and the X server.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(dirname "$here")"
jobs="$(nproc 2>/dev/null || echo 2)"
# Worktrees and clones of one repository share compiler-cache hits.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$top}"
# Debug builds would otherwise hash the build folder too, so a fresh clone
# (as CI makes) would never hit what another folder compiled.
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

# scripts/setup checks every package it installs and installs only what is
# missing, so it is cheap to run every time.
ensure_setup() {
  "$top/scripts/setup"
}

# The one configuration of build/, shared by scripts/run and scripts/test so
# that neither rebuilds what the other built.
build_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DDUSK_WERROR=ON -DDUSK_SANITIZE=OFF)

# configure_and_build <build-dir> [cmake options...] [-- targets...]
# Without targets everything is built.
configure_and_build() {
  local dir="$1"; shift
  local options=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  targets=("$@")
  cmake -S "$top" -B "$top/$dir" -G Ninja "${options[@]}" >/dev/null
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$top/$dir" -j "$jobs" --target "${targets[@]}"
  else
    cmake --build "$top/$dir" -j "$jobs"
  fi
}

# Starts one Xvfb for this run and exports DISPLAY; stop_xvfb ends it.
xvfb_pid=""
start_xvfb() {
  local fdfile
  fdfile="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fdfile" >/dev/null 2>&1 &
  xvfb_pid=$!
  local i
  for i in $(seq 1 100); do
    if [ -s "$fdfile" ]; then break; fi
    sleep 0.1
  done
  if [ ! -s "$fdfile" ]; then
    echo "could not start Xvfb" >&2
    rm -f "$fdfile"
    return 1
  fi
  export DISPLAY=":$(head -n1 "$fdfile" | tr -d '[:space:]')"
  rm -f "$fdfile"
}
stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  fi
}

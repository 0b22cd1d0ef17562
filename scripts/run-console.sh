#!/usr/bin/env bash
# Installs what is missing, builds, makes a demo site with a fleet of simulated clocks on 127.0.0.1 and
# runs the console in it; the clocks stop when the console closes.
#
#   ./scripts/run-console.sh [SITE_FOLDER]
#
# The site folder is SITE_FOLDER, else $CLOCKADMIN_DEMO_SITE, else ~/clockadmin-demo. The workbooks and
# the clocks' values files are written anew each run (the ports change); "clockadmin.ini" and the
# records folder are kept. $CLOCKADMIN_BUILD_DIR builds into another folder than the preset's.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd -P)
site=${1:-${CLOCKADMIN_DEMO_SITE:-$HOME/clockadmin-demo}}
# Never started, so that the operator sees how a clock that does not answer looks.
silent_clock=clock-07.values

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run-console.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset); on a virtual one: xvfb-run -a $0${*:+ $*}" >&2
  exit 1
fi

site=$(realpath -m -- "$site")
case "$site/" in
  "$source_dir"/*)
    echo "run-console.sh: the site folder must be outside the source tree: $site" >&2
    exit 1 ;;
esac

cd "$source_dir"
./scripts/install-deps.sh
# The programs that "cmake --install" installs are built as well, so that the README's install command
# works right after this script.
targets=(clockadmin clockadmin-cli clockadmin-xls-reader simclock clockadmin-demo-site)
if [ -n "${CLOCKADMIN_BUILD_DIR:-}" ]; then
  build_dir=$(realpath -m -- "$CLOCKADMIN_BUILD_DIR")
  cmake --preset default -B "$build_dir"
  cmake --build "$build_dir" --target "${targets[@]}"
else
  build_dir=$source_dir/build
  cmake --preset default
  cmake --build --preset default --target "${targets[@]}"
fi

fleet=$("$build_dir/tools/demo/clockadmin-demo-site" "$site")

run_dir=$(mktemp -d "${TMPDIR:-/tmp}/clockadmin-demo.XXXXXX")
clock_pids=()
console_pid=

# shellcheck disable=SC2317  # reached through the traps
stop_processes() {
  local pid deadline=$((SECONDS + 5))
  for pid in "$@"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "$@"; do
    while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}

# shellcheck disable=SC2317
cleanup() {
  trap - EXIT INT TERM
  if [ -n "$console_pid" ]; then stop_processes "$console_pid"; fi
  if [ ${#clock_pids[@]} -gt 0 ]; then stop_processes "${clock_pids[@]}"; fi
  rm -rf -- "$run_dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

started=()
# Each line: the values file, the port, then the clock's further options (such as its time offset or its
# changes file), whose files are named relative to the site folder, where the clocks run.
while read -r -a clock; do
  values=${clock[0]} port=${clock[1]}
  [ "$values" != "$silent_clock" ] || continue
  (cd "$site" && exec "$build_dir/tools/simclock/simclock" --listen "udp:127.0.0.1:$port" --values "$values" \
    "${clock[@]:2}" --exit-with-parent) >"$run_dir/$values.log" 2>&1 &
  clock_pids+=("$!")
  started+=("$values")
done <<<"$fleet"

deadline=$((SECONDS + 20))
for i in "${!clock_pids[@]}"; do
  log=$run_dir/${started[$i]}.log
  until grep -q '^ready' "$log"; do
    if ! kill -0 "${clock_pids[$i]}" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
      echo "run-console.sh: the simulated clock ${started[$i]%.values} did not start: $(cat "$log")" >&2
      exit 1
    fi
    sleep 0.1
  done
done

ports=$(awk 'NR == 1 { first = $2 } { last = $2 } END { print first "-" last }' <<<"$fleet")
echo "Site folder $site: ${#clock_pids[@]} simulated clocks on 127.0.0.1 ports $ports" \
  "(${silent_clock%.values} not started); records go to $site/records."

(cd "$site" && exec "$build_dir/src/clockadmin") &
console_pid=$!
status=0
wait "$console_pid" || status=$?
console_pid=
exit "$status"

#!/usr/bin/env bash
# divizev and xmrender used carelessly or with hostile intent: odd output
# paths, signals, closed standard streams, FIFOs, devices and huge sparse
# files in place of the files they read, bad configurations, no window.
# Every case runs the real program with a time limit (and a memory watch)
# and checks its exit status, its message, and that no file was lost or
# left behind.
#   run_hostile.sh xmrender|files|window BUILD_DIR OUT_DIR
set -uo pipefail
group=$1 build=$(realpath "$2") out=$3
rm -rf "$out" && mkdir -p "$out" && out=$(realpath "$out")
song=$build/data/sound/vazurud_revozoda.xm
[ -x "$build/xmrender" ] && [ -x "$build/divizev" ] && [ -s "$song" ] ||
  { echo "FAIL: $build holds no xmrender, divizev and data/"; exit 1; }

fails=0 name=
problem() { echo "FAIL [$name]: $*"; fails=$((fails + 1)); }
# Starts a case in a fresh directory of its own, which becomes the current one.
begin() {
  name=$1
  echo "--- $name"
  dir=$out/$name
  mkdir -p "$dir" && cd "$dir" || exit 1
}

pids=()
# Ends what the cases started and removes the FIFOs, links and huge sparse
# files they made; the logs stay for a look after a failure.
cleanup() {
  local p
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
  cd / && find "$out" \( -type p -o -type l -o -size +100M \) -delete 2>/dev/null
}
trap cleanup EXIT

# Starts "$@" in the background with SIGINT and SIGTERM at their default
# actions (a shell's background jobs ignore SIGINT otherwise); sets $pid.
start() {
  env --default-signal=INT,TERM "$@" &
  pid=$!
  pids+=("$pid")
}

# Waits up to $2 seconds for $pid to end; sets $status ("" while it runs).
# A process whose memory passes 1.5 GB is killed at once: reading a device
# or a sparse file without limit would otherwise take the machine with it.
wait_end() {
  local deadline rss
  deadline=$(($(date +%s%N) + ${1%.*} * 1000000000))
  status=
  while [ "$(date +%s%N)" -lt "$deadline" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      status=$?
      return
    fi
    rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
    if [ "${rss:-0}" -gt 1500000 ]; then
      problem "memory grows without bound (${rss} kB); killed"
      break
    fi
    sleep 0.05
  done
}

# Waits up to $3 seconds until file $1 holds a line matching the extended
# regular expression $2; false when it does not (or $pid ends first).
wait_line() {
  local i
  for ((i = 0; i < $3 * 20; i++)); do
    grep -qE -- "$2" "$1" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || { grep -qE -- "$2" "$1" 2>/dev/null; return; }
    rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
    if [ "${rss:-0}" -gt 1500000 ]; then
      problem "memory grows without bound (${rss} kB)"
      return 1
    fi
    sleep 0.05
  done
  return 1
}

# Sends signal $1 to $pid and expects it to end within 20 s (a limit for a
# hang, which a busy machine does not come near); kills it otherwise.
stop_with() {
  kill -s "$1" "$pid" 2>/dev/null
  wait_end 20
  if [ -z "$status" ]; then
    problem "did not end within 20 s of SIG$1 (hangs)"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
}

expect_status() { [ "$status" = "$1" ] || problem "exit status ${status:-none}, expected $1"; }
expect_text() { grep -qF -- "$2" "$1" || problem "$(basename "$1") lacks '$2': $(head -c 600 "$1")"; }
# File $1 holds exactly the line $2.
expect_content() { printf '%s\n' "$2" | cmp -s - "$1" || problem "$1 was changed"; }
# The directory holds exactly the names given (hidden ones included).
expect_files() {
  local have want
  have=$(ls -A | sort | tr '\n' ' ')
  want=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
  [ "$have" = "$want" ] || problem "files are '$have', expected '$want'"
}
# The size fields of the WAV file $1 say $2 data bytes, and it holds them.
expect_wav() {
  local riff data size
  riff=$(od -An -tu4 -j4 -N4 "$1" | tr -d ' ')
  data=$(od -An -tu4 -j40 -N4 "$1" | tr -d ' ')
  size=$(stat -c %s "$1")
  [ "$data" = "$2" ] && [ "$riff" = $(($2 + 36)) ] && [ "$size" = $(($2 + 44)) ] ||
    problem "$1: data size $data, RIFF size $riff, file $size bytes; expected $2 data bytes"
}

# ============================================================================
# xmrender
# ============================================================================
xmrender_cases() {
  local x=$build/xmrender once_bytes

  begin reference
  "$x" "$song" ref.wav 2>err || problem "cannot render the song: $(cat err)"
  reference=$dir/ref.wav
  once_bytes=$(($(stat -c %s "$reference") - 44))

  # The output is the input, by name, through a symbolic or a hard link.
  for case in by_name:song.xm other_name:./song.xm symlink:link.wav hard_link:hard.xm; do
    target=${case#*:}
    begin "output_is_input_${case%%:*}"
    cp "$song" song.xm && ln -s song.xm link.wav && ln song.xm hard.xm
    timeout 10 "$x" song.xm "$target" 2>err
    status=$?
    expect_status 1
    expect_text err "is the same file as the input"
    cmp -s "$song" song.xm || problem "the module was changed"
    [ -L link.wav ] || problem "the link was replaced"
    expect_files song.xm link.wav hard.xm err
  done

  begin stdout_dash
  timeout 20 "$x" "$song" - 2>err | cat >piped.wav
  status=${PIPESTATUS[0]}
  expect_status 0
  cmp -s piped.wav "$reference" || problem "the WAV on standard output differs from the one in a file"
  expect_wav piped.wav "$once_bytes"
  expect_files piped.wav err

  begin stdout_dash_seconds
  timeout 20 "$x" --seconds 2.5 "$song" - 2>err | cat >piped.wav
  status=${PIPESTATUS[0]}
  expect_status 0
  expect_wav piped.wav $((120000 * 4))

  # A FIFO is written through, never replaced by a file.
  begin output_fifo
  mkfifo pipe.wav
  timeout 20 cat pipe.wav >got.wav &
  reader=$!
  timeout 20 "$x" "$song" pipe.wav 2>err
  status=$?
  wait "$reader"
  expect_status 0
  [ -p pipe.wav ] || problem "the FIFO was replaced"
  cmp -s got.wav "$reference" || problem "what came through the FIFO is not the WAV"
  expect_files pipe.wav got.wav err

  # A symbolic link is written through: the link stays, its target changes.
  for kind in existing dangling; do
    begin "output_link_$kind"
    mkdir real
    [ $kind = existing ] && echo "old take" >real/take.wav
    ln -s real/take.wav out.wav
    timeout 20 "$x" --seconds 1 "$song" out.wav 2>err
    status=$?
    expect_status 0
    [ -L out.wav ] || problem "the link was replaced by a file"
    expect_wav real/take.wav 192000
    expect_files real out.wav err
    (cd real && expect_files take.wav)
  done

  begin output_directory
  mkdir out.wav
  timeout 10 "$x" --seconds 1 "$song" out.wav 2>err
  status=$?
  expect_status 1
  expect_text err "cannot write out.wav"
  expect_files out.wav err

  # SIGINT or SIGTERM in the middle of a render: the old output and a file of
  # the user's that an older version used as its temporary name both stay.
  for signal in INT TERM; do
    begin "interrupted_by_$signal"
    echo "precious" >out.wav
    echo "mine" >out.wav.part
    start "$x" --seconds 20000 "$song" out.wav 2>err
    for _ in $(seq 100); do
      [ "$(ls -A | wc -l)" -gt 3 ] && break
      sleep 0.05
    done
    stop_with "$signal"
    [ "$signal" = INT ] && expect_status 130 || expect_status 143
    expect_text err "interrupted; out.wav is left as it was"
    expect_content out.wav precious
    expect_content out.wav.part mine
    expect_files out.wav out.wav.part err
  done

  # What stands in place of the module is refused at once.
  for kind in fifo dev_zero directory; do
    begin "input_$kind"
    case $kind in
      fifo) mkfifo in.xm ;;
      dev_zero) ln -s /dev/zero in.xm ;;
      directory) mkdir in.xm ;;
    esac
    timeout 10 "$x" in.xm out.wav 2>err
    status=$?
    expect_status 1
    case $kind in
      directory) expect_text err "in.xm is a directory" ;;
      *) expect_text err "in.xm is not a regular file" ;;
    esac
    expect_files in.xm err
  done
}

# ============================================================================
# divizev
# ============================================================================

# A screen of our own.
start_screen() {
  Xvfb -displayfd 6 -screen 0 800x600x24 -nolisten tcp -noreset 6>"$out/display" >"$out/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.05; done
  [ -s "$out/display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
  export DISPLAY=:$(head -n1 "$out/display")
}

# A working directory like the build's: divizev.ini and data/ with links to
# the real assets, which a case then replaces.
make_workdir() {
  local d f
  cp "$build/divizev.ini" .
  for d in meshes images sound; do
    mkdir -p "data/$d"
    for f in "$build/data/$d"/*; do ln -s "$f" "data/$d/"; done
  done
}

LOADED='vuz_logo_final_1024.tga (loaded|! )'

# Starts divizev in the case's directory with its log in ./log; the sound
# goes to a file through SDL's disk driver.
start_demo() {
  start env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/audio.raw" "$build/divizev" "$@"
}

# divizev with one file replaced by $2 ("fifo", "zero", "urandom", "sparse",
# "directory", "missing"): it loads the rest, runs, and ends on SIGTERM.
replaced_file_case() {
  local file=$1 kind=$2 expect=$3
  begin "$(basename "$file" | tr . _)_$kind"
  make_workdir
  rm -f "$file"
  case $kind in
    fifo) mkfifo "$file" ;;
    zero) ln -s /dev/zero "$file" ;;
    urandom) ln -s /dev/urandom "$file" ;;
    sparse) truncate -s 100G "$file" ;;
    directory) mkdir "$file" ;;
    missing) ;;
  esac
  start_demo >log 2>err
  wait_line log "$LOADED" 20 || problem "start-up did not finish"
  # The module is opened at the music cue, one second into the run.
  [[ $file == *.xm ]] && { wait_line log "music" 20 || problem "no word on the music"; }
  stop_with TERM
  expect_status 0
  expect_text log "$expect"
}

files_cases() {
  start_screen
  local m=data/meshes i=data/images
  replaced_file_case $m/divizev.bmesh zero "Error: $m/divizev.bmesh is not a regular file"
  replaced_file_case $m/ball.bmesh fifo "Error: $m/ball.bmesh is not a regular file"
  replaced_file_case $i/font2.tga urandom "Error: $i/font2.tga is not a regular file"
  replaced_file_case $i/border.tga sparse "Error: $i/border.tga is larger than 268435456 bytes"
  replaced_file_case $i/arrow.tga directory "Error: $i/arrow.tga is a directory"
  replaced_file_case divizev.ini zero "Error: Can't open log file divizev.ini"
  replaced_file_case divizev.ini fifo "Error: divizev.ini is not a regular file"
  replaced_file_case divizev.ini directory "Error: Can't open log file divizev.ini"
  replaced_file_case data/sound/vazurud_revozoda.xm fifo \
    "Error: Can't start the music from data/sound/vazurud_revozoda.xm"
  replaced_file_case data/sound/vazurud_revozoda.xm missing \
    "Error: Can't start the music from data/sound/vazurud_revozoda.xm"

  begin ini_values_not_integers
  make_workdir
  printf 'Height 1e3\nWidth abc\n' >divizev.ini
  start_demo >log 2>err
  wait_line log "$LOADED" 20 || problem "start-up did not finish"
  stop_with TERM
  expect_status 0
  expect_text log 'divizev.ini: "Height 1e3" is read as Height 1'
  expect_text log 'divizev.ini: "Width abc" has no whole number; Width reads as not set'
}

window_cases() {
  start_screen

  # No window: the assets still load, the run ends, and says it failed.
  # no_gles2: "GLES2 1" where Mesa offers no OpenGL ES 2.0 context.
  for kind in no_display zero_width huge_height no_gles2; do
    begin "window_$kind"
    make_workdir
    local -a env_args=()
    case $kind in
      no_display) env_args=(-u DISPLAY) ;;
      zero_width) printf 'Width 0\n' >divizev.ini ;;
      huge_height) printf 'Height 100000\n' >divizev.ini ;;
      no_gles2) printf 'GLES2 1\n' >divizev.ini; env_args=(MESA_GLES_VERSION_OVERRIDE=1.1) ;;
    esac
    start env "${env_args[@]}" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/audio.raw" \
      "$build/divizev" >log 2>err
    wait_end 20
    [ -n "$status" ] || { problem "did not end"; kill -9 "$pid"; }
    expect_status 1
    expect_text log "Loading image data/images/vuz_logo_final_1024.tga"
    case $kind in
      no_display) expect_text log "Error: Can't open the display" ;;
      zero_width) expect_text log "Error: Can't open a window of 0 x 600 pixels" ;;
      huge_height) expect_text log "Error: Can't open a window of 800 x 100000 pixels" ;;
      no_gles2) expect_text log "Error: Can't create the OpenGL ES 2.0 context" ;;
    esac
  done

  # Started with its standard streams closed, it still runs and ends on SIGTERM.
  begin closed_streams
  make_workdir
  start_demo <&- >&- 2>&-
  timeout 20 xdotool search --sync --name 'divizev - vazurud baguette' >window 2>/dev/null ||
    problem "no window within 20 s"
  sleep 1
  stop_with TERM
  expect_status 0
}

case $group in
  xmrender) xmrender_cases ;;
  files) files_cases ;;
  window) window_cases ;;
  *) echo "usage: run_hostile.sh xmrender|files|window BUILD_DIR OUT_DIR" >&2; exit 2 ;;
esac

[ "$fails" = 0 ] && echo "hostile $group: all cases passed" || echo "hostile $group: $fails problems"
[ "$fails" = 0 ]

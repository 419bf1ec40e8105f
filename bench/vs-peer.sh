#!/usr/bin/env bash
# blib side by side with Frozen Bubble (Debian's frozen-bubble) on one Xvfb, runs interleaved, every
# figure as min / median / max over the runs. The rows are the ones docs/performance.md keeps.
#
#   bench/vs-peer.sh [BUILD_DIR] [RUNS] [BASELINE_BUILD_DIR]     (defaults: build 3, no baseline)
#
# With a baseline build (another checkout's build tree) its blib runs interleaved with the others too and
# gets a column of its own: before and after under the same load.
# Needs a built tree (blib, blib-sim, bench/board/bench_board and Resources). The set-up below installs
# frozen-bubble and the X tools when they are missing (through sudo when not root); the game itself does
# not need them, so they stay out of scripts/install-deps.
set -euo pipefail

BUILD=$(cd "${1:-build}" && pwd)
RUNS=${2:-3}
BASE=${3:+$(cd "$3" && pwd)}
AIMING=$(cd "$(dirname "$0")" && pwd)/scripts/aiming.txt
SETTLE=${SETTLE:-6}    # seconds a program gets to reach the screen being measured
MEASURE=${MEASURE:-5}  # seconds of CPU sampled there
FB=/usr/games/frozen-bubble
TICKS=$(getconf CLK_TCK)

need=()
[[ -x $FB ]] || need+=(frozen-bubble)
command -v Xvfb >/dev/null || need+=(xvfb)
command -v xwd >/dev/null || need+=(x11-apps)
if ((${#need[@]})); then
    sudo=()
    ((EUID == 0)) || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
        -o DPkg::Lock::Timeout=300 "${need[@]}" >/dev/null
fi
for b in "$BUILD" ${BASE:+"$BASE"}; do
    for f in blib blib-sim; do
        [[ -x $b/$f ]] || { echo "vs-peer: $b/$f is missing: build the tree first" >&2; exit 2; }
    done
done
# A baseline without benchmarks (a player's build) gets no clear-search figure.
[[ -x $BUILD/bench/board/bench_board ]] || { echo "vs-peer: $BUILD/bench/board/bench_board is missing" >&2; exit 2; }

WORK=$(mktemp -d)
XPID=
PIDS=()
cleanup() {
    for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
    [[ -n $XPID ]] && kill "$XPID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# One X server for both games, on a display number it picks itself; a black root, so that the first
# picture a program draws is the first change of the screen.
exec 3>"$WORK/display"
Xvfb -displayfd 3 -screen 0 1080x1920x24 -br -nolisten tcp >/dev/null 2>&1 &
XPID=$!
exec 3>&-
for _ in $(seq 100); do [[ -s $WORK/display ]] && break; sleep 0.1; done
export DISPLAY=":$(cat "$WORK/display")"

# CPU ticks of every thread of a process so far.
ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }
kb() { awk -v k="$2:" '$1 == k {print $2}' "$1"; }

start() {  # start NAME CMD... : runs CMD in the background, its pid in $PID
    local name=$1
    shift
    "$@" >"$WORK/$name.log" 2>&1 &
    PID=$!
    PIDS+=("$PID")
}
stop() {
    kill "$1" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# idle NAME CMD...: percent of one core over MEASURE seconds once settled, then PSS and VmHWM in MB.
idle() {
    local name=$1
    shift
    start "$name" "$@"
    local pid=$PID
    sleep "$SETTLE"
    local t0 w0 t1 w1
    t0=$(ticks "$pid")
    w0=$(date +%s.%N)
    sleep "$MEASURE"
    t1=$(ticks "$pid")
    w1=$(date +%s.%N)
    local pss hwm
    pss=$(kb "/proc/$pid/smaps_rollup" Pss)
    hwm=$(kb "/proc/$pid/status" VmHWM)
    stop "$pid"
    awk -v a="$t0" -v b="$t1" -v w0="$w0" -v w1="$w1" -v hz="$TICKS" -v p="$pss" -v h="$hwm" \
        'BEGIN {printf "%.1f %.1f %.1f\n", 100 * (b - a) / hz / (w1 - w0), p / 1024, h / 1024}'
}

# launch NAME CMD...: milliseconds from the start of the process to the first change of the screen.
launch() {
    local name=$1
    shift
    local blank
    blank=$(xwd -root -silent | md5sum)
    local t0
    t0=$(date +%s%N)
    start "$name" "$@"
    local pid=$PID ms=-1
    for _ in $(seq 400); do
        if [[ $(xwd -root -silent | md5sum) != "$blank" ]]; then
            ms=$((($(date +%s%N) - t0) / 1000000))
            break
        fi
    done
    stop "$pid"
    sleep 0.5
    echo "$ms"
}

# frames W H FRAMES1 FRAMES2 [ARGS...]: a headless blib drawing every frame; wall ms and CPU ms per frame
# from the difference of two run lengths (so that the launch drops out), and the frame rate.
frames() {
    local bin=$1 size=$2 n1=$3 n2=$4
    shift 4
    local a b
    a=$(cd "$WORK" && rm -rf d && BLIB_DRAW_EVERY_FRAME=1 /usr/bin/time -f "%e %U %S" \
        "$bin/blib" --headless --window "$size" --data-dir d --frames "$n1" "$@" 2>&1 >/dev/null | tail -1)
    b=$(cd "$WORK" && rm -rf d && BLIB_DRAW_EVERY_FRAME=1 /usr/bin/time -f "%e %U %S" \
        "$bin/blib" --headless --window "$size" --data-dir d --frames "$n2" "$@" 2>&1 >/dev/null | tail -1)
    awk -v a="$a" -v b="$b" -v n="$((n2 - n1))" 'BEGIN {
        split(a, x, " "); split(b, y, " ");
        w = (y[1] - x[1]) * 1000 / n; c = (y[2] + y[3] - x[2] - x[3]) * 1000 / n;
        printf "%.2f %.2f %.1f\n", w, c, (w > 0 ? 1000 / w : 0) }'
}

# The same without BLIB_DRAW_EVERY_FRAME: what a scripted test or a bot pays for a frame.
sim_frames() {
    local a b
    a=$(cd "$WORK" && rm -rf d && /usr/bin/time -f "%e %U %S" "$1/blib" --headless --window 540x960 \
        --data-dir d --level 1 --script "$AIMING" --frames 400 2>&1 >/dev/null | tail -1)
    b=$(cd "$WORK" && rm -rf d && /usr/bin/time -f "%e %U %S" "$1/blib" --headless --window 540x960 \
        --data-dir d --level 1 --script "$AIMING" --frames 2400 2>&1 >/dev/null | tail -1)
    awk -v a="$a" -v b="$b" 'BEGIN { split(a, x, " "); split(b, y, " ");
        printf "%.3f %.3f\n", (y[1] - x[1]) * 1000 / 2000, (y[2] + y[3] - x[2] - x[3]) * 1000 / 2000 }'
}

# bot STAGE RUNS: complete levels per CPU-second of blib-sim.
bot() {
    local out cpu
    out=$(/usr/bin/time -f "TIME %U %S" "$3/blib-sim" --stage "$1" --runs "$2" --seed 1 2>&1) || true
    cpu=$(grep '^TIME' <<<"$out" | awk '{print $2 + $3}')
    grep -o '"runs":[0-9]*,.*"unfinished":[0-9]*' <<<"$out" |
        awk -F'[:,]' -v cpu="$cpu" '{runs = $2; for (i = 1; i <= NF; ++i) if ($i == "\"unfinished\"") u = $(i + 1);
                                      printf "%.1f\n", (runs - u) / (cpu > 0 ? cpu : 0.01)}'
}

clear_search() {
    [[ -x $1/bench/board/bench_board ]] || return 0
    "$1/bench/board/bench_board" --benchmark_filter='BM_ClearSearch/colours:1' 2>/dev/null |
        awk '/_median/ {print $4}'
}

declare -A V
add() { V[$1]="${V[$1]:-} $2"; }

# blib_run BUILD TAG RUN: every blib figure of one run, kept under TAG.
blib_run() {
    local bin=$1 t=$2 run=$3 r
    r=$(idle "blib-start-$t" "$bin/blib" --window 540x960 --data-dir "$WORK/data-start-$t-$run")
    add "cpu_start_$t" "$(cut -d' ' -f1 <<<"$r")"; add "pss_start_$t" "$(cut -d' ' -f2 <<<"$r")"
    add "hwm_start_$t" "$(cut -d' ' -f3 <<<"$r")"
    r=$(SETTLE=$((SETTLE + 4)) idle "blib-level-$t" "$bin/blib" --window 540x960 \
        --data-dir "$WORK/data-level-$t-$run" --level 1 --script "$AIMING")
    add "cpu_level_$t" "$(cut -d' ' -f1 <<<"$r")"; add "pss_level_$t" "$(cut -d' ' -f2 <<<"$r")"
    add "hwm_level_$t" "$(cut -d' ' -f3 <<<"$r")"
    r=$(idle "blib-big-$t" "$bin/blib" --window 1080x1920 --data-dir "$WORK/data-big-$t-$run")
    add "cpu_big_$t" "$(cut -d' ' -f1 <<<"$r")"
    add "launch_$t" "$(launch "blib-launch-$t" "$bin/blib" --window 540x960 --data-dir "$WORK/data-launch-$t-$run")"
    r=$(frames "$bin" 1080x1920 400 580)  # past the logo: the start page
    add "big_wall_$t" "$(cut -d' ' -f1 <<<"$r")"; add "big_cpu_$t" "$(cut -d' ' -f2 <<<"$r")"
    add "big_fps_$t" "$(cut -d' ' -f3 <<<"$r")"
    r=$(frames "$bin" 540x960 400 1000 --level 1 --script "$AIMING")
    add "level_wall_$t" "$(cut -d' ' -f1 <<<"$r")"; add "level_cpu_$t" "$(cut -d' ' -f2 <<<"$r")"
    r=$(sim_frames "$bin")
    add "sim_wall_$t" "$(cut -d' ' -f1 <<<"$r")"; add "sim_cpu_$t" "$(cut -d' ' -f2 <<<"$r")"
    for s in 1 20 39; do add "bot_${s}_$t" "$(bot "$s" 40 "$bin")"; done
    add "clear_$t" "$(clear_search "$bin")"
}

fb_run() {
    local run=$1 r
    r=$(idle fb-start "$FB" --no-fullscreen --no-sound)
    add cpu_start_fb "$(cut -d' ' -f1 <<<"$r")"; add pss_start_fb "$(cut -d' ' -f2 <<<"$r")"
    add hwm_start_fb "$(cut -d' ' -f3 <<<"$r")"
    r=$(idle fb-level "$FB" --no-fullscreen --no-sound --solo --no-time-limit)
    add cpu_level_fb "$(cut -d' ' -f1 <<<"$r")"; add pss_level_fb "$(cut -d' ' -f2 <<<"$r")"
    add hwm_level_fb "$(cut -d' ' -f3 <<<"$r")"
    add launch_fb "$(launch fb-launch "$FB" --no-fullscreen --no-sound)"
}

for run in $(seq "$RUNS"); do
    echo "run $run of $RUNS" >&2
    [[ -n $BASE ]] && blib_run "$BASE" base "$run"
    fb_run "$run"
    blib_run "$BUILD" blib "$run"
done

# min / median / max of a row's values
mmm() {
    tr ' ' '\n' <<<"${V[$1]:-}" | grep -v '^$' | sort -g |
        awk '{v[NR] = $1} END {if (!NR) {print "-"; exit} printf "%s / %s / %s", v[1], v[int((NR + 1) / 2)], v[NR]}'
}
row() {  # row FIGURE KEY [FB_KEY]: the Frozen Bubble column ("—" without one), the baseline's, blib's
    local fb="—"
    [[ -n ${3:-} ]] && fb=$(mmm "$3")
    if [[ -n $BASE ]]; then
        printf '| %s | %s | %s | %s |\n' "$1" "$fb" "$(mmm "$2_base")" "$(mmm "$2_blib")"
    else
        printf '| %s | %s | %s |\n' "$1" "$fb" "$(mmm "$2_blib")"
    fi
}

echo
echo "blib: $BUILD ($(git -C "$BUILD/.." rev-parse --short HEAD 2>/dev/null || echo '?'))${BASE:+; baseline: $BASE ($(git -C "$BASE/.." rev-parse --short HEAD 2>/dev/null || echo '?'))}"
echo "$RUNS runs interleaved, min / median / max; machine load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
if [[ -n $BASE ]]; then
    echo "| figure | Frozen Bubble | blib baseline | blib |"
    echo "| --- | --- | --- | --- |"
else
    echo "| figure | Frozen Bubble | blib |"
    echo "| --- | --- | --- |"
fi
row "idle CPU on the start screen, % of a core (all threads)" cpu_start cpu_start_fb
row "idle CPU in a level, aiming, % of a core" cpu_level cpu_level_fb
row "idle CPU on the start screen in a 1080x1920 window, % of a core" cpu_big
row "start page at 1080x1920, headless, every frame drawn: fps" big_fps
row "start page at 1080x1920, headless: wall ms a frame" big_wall
row "start page at 1080x1920, headless: CPU ms a frame" big_cpu
row "one level frame, headless, aiming, 540x960, drawn: wall ms" level_wall
row "one level frame, headless, aiming, 540x960, drawn: CPU ms" level_cpu
row "one level frame, headless, no picture asked: wall ms" sim_wall
row "one level frame, headless, no picture asked: CPU ms" sim_cpu
row "PSS on the start page, MB" pss_start pss_start_fb
row "PSS in a level, MB" pss_level pss_level_fb
row "VmHWM on the start page, MB" hwm_start hwm_start_fb
row "VmHWM in a level, MB" hwm_level hwm_level_fb
row "process start to the first change of the screen, ms" launch launch_fb
row "bot, complete levels per CPU-second, stage 1" bot_1
row "bot, complete levels per CPU-second, stage 20" bot_20
row "bot, complete levels per CPU-second, stage 39" bot_39
row "clear search, one-colour 210-bubble board, CPU µs (bench median)" clear

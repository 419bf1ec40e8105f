#!/usr/bin/env bash
# blib side by side with Frozen Bubble (Debian's frozen-bubble) on one Xvfb, runs interleaved, every
# figure as min / median / max over the runs. The rows are the ones docs/performance.md keeps.
#
#   bench/vs-peer.sh [BUILD_DIR] [RUNS]      (defaults: build 3)
#
# Needs a built tree (blib, blib-sim, bench/board/bench_board and Resources). The set-up below installs
# frozen-bubble and the X tools when they are missing (through sudo when not root); the game itself does
# not need them, so they stay out of scripts/install-deps.
set -euo pipefail

BUILD=$(cd "${1:-build}" && pwd)
RUNS=${2:-3}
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
for f in blib blib-sim bench/board/bench_board; do
    [[ -x $BUILD/$f ]] || { echo "vs-peer: $BUILD/$f is missing: build the tree first" >&2; exit 2; }
done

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
    local size=$1 n1=$2 n2=$3
    shift 3
    local a b
    a=$(cd "$WORK" && rm -rf d && BLIB_DRAW_EVERY_FRAME=1 /usr/bin/time -f "%e %U %S" \
        "$BUILD/blib" --headless --window "$size" --data-dir d --frames "$n1" "$@" 2>&1 >/dev/null | tail -1)
    b=$(cd "$WORK" && rm -rf d && BLIB_DRAW_EVERY_FRAME=1 /usr/bin/time -f "%e %U %S" \
        "$BUILD/blib" --headless --window "$size" --data-dir d --frames "$n2" "$@" 2>&1 >/dev/null | tail -1)
    awk -v a="$a" -v b="$b" -v n="$((n2 - n1))" 'BEGIN {
        split(a, x, " "); split(b, y, " ");
        w = (y[1] - x[1]) * 1000 / n; c = (y[2] + y[3] - x[2] - x[3]) * 1000 / n;
        printf "%.2f %.2f %.1f\n", w, c, (w > 0 ? 1000 / w : 0) }'
}

# The same without BLIB_DRAW_EVERY_FRAME: what a scripted test or a bot pays for a frame.
sim_frames() {
    local a b
    a=$(cd "$WORK" && rm -rf d && /usr/bin/time -f "%e %U %S" "$BUILD/blib" --headless --window 540x960 \
        --data-dir d --level 1 --frames 400 2>&1 >/dev/null | tail -1)
    b=$(cd "$WORK" && rm -rf d && /usr/bin/time -f "%e %U %S" "$BUILD/blib" --headless --window 540x960 \
        --data-dir d --level 1 --frames 2400 2>&1 >/dev/null | tail -1)
    awk -v a="$a" -v b="$b" 'BEGIN { split(a, x, " "); split(b, y, " ");
        printf "%.3f %.3f\n", (y[1] - x[1]) * 1000 / 2000, (y[2] + y[3] - x[2] - x[3]) * 1000 / 2000 }'
}

# bot STAGE RUNS: complete levels per CPU-second of blib-sim.
bot() {
    local out cpu
    out=$(/usr/bin/time -f "TIME %U %S" "$BUILD/blib-sim" --stage "$1" --runs "$2" --seed 1 2>&1) || true
    cpu=$(grep '^TIME' <<<"$out" | awk '{print $2 + $3}')
    grep -o '"runs":[0-9]*,.*"unfinished":[0-9]*' <<<"$out" |
        awk -F'[:,]' -v cpu="$cpu" '{runs = $2; for (i = 1; i <= NF; ++i) if ($i == "\"unfinished\"") u = $(i + 1);
                                      printf "%.1f\n", (runs - u) / (cpu > 0 ? cpu : 0.01)}'
}

clear_search() {
    "$BUILD/bench/board/bench_board" --benchmark_filter='BM_ClearSearch/colours:1' 2>/dev/null |
        awk '/_median/ {print $4}'
}

declare -A V
add() { V[$1]="${V[$1]:-} $2"; }

for run in $(seq "$RUNS"); do
    echo "run $run of $RUNS" >&2
    r=$(idle blib-start "$BUILD/blib" --window 540x960 --data-dir "$WORK/data-start-$run")
    add cpu_start_blib "$(cut -d' ' -f1 <<<"$r")"; add pss_start_blib "$(cut -d' ' -f2 <<<"$r")"
    add hwm_start_blib "$(cut -d' ' -f3 <<<"$r")"
    r=$(idle fb-start "$FB" --no-fullscreen --no-sound)
    add cpu_start_fb "$(cut -d' ' -f1 <<<"$r")"; add pss_start_fb "$(cut -d' ' -f2 <<<"$r")"
    add hwm_start_fb "$(cut -d' ' -f3 <<<"$r")"
    r=$(SETTLE=$((SETTLE + 4)) idle blib-level "$BUILD/blib" --window 540x960 --data-dir "$WORK/data-level-$run" --level 1)
    add cpu_level_blib "$(cut -d' ' -f1 <<<"$r")"; add pss_level_blib "$(cut -d' ' -f2 <<<"$r")"
    add hwm_level_blib "$(cut -d' ' -f3 <<<"$r")"
    r=$(idle fb-level "$FB" --no-fullscreen --no-sound --solo --no-time-limit)
    add cpu_level_fb "$(cut -d' ' -f1 <<<"$r")"; add pss_level_fb "$(cut -d' ' -f2 <<<"$r")"
    add hwm_level_fb "$(cut -d' ' -f3 <<<"$r")"
    add launch_blib "$(launch blib-launch "$BUILD/blib" --window 540x960 --data-dir "$WORK/data-launch-$run")"
    add launch_fb "$(launch fb-launch "$FB" --no-fullscreen --no-sound)"
    r=$(frames 1080x1920 400 580)  # past the logo: the start page
    add big_wall "$(cut -d' ' -f1 <<<"$r")"; add big_cpu "$(cut -d' ' -f2 <<<"$r")"; add big_fps "$(cut -d' ' -f3 <<<"$r")"
    r=$(frames 540x960 400 1000 --level 1)
    add level_wall "$(cut -d' ' -f1 <<<"$r")"; add level_cpu "$(cut -d' ' -f2 <<<"$r")"
    r=$(sim_frames)
    add sim_wall "$(cut -d' ' -f1 <<<"$r")"; add sim_cpu "$(cut -d' ' -f2 <<<"$r")"
    for s in 1 20 39; do add "bot_$s" "$(bot "$s" 40)"; done
    add clear "$(clear_search)"
done

# min / median / max of a row's values
mmm() {
    tr ' ' '\n' <<<"${V[$1]:-}" | grep -v '^$' | sort -g |
        awk '{v[NR] = $1} END {if (!NR) {print "-"; exit} printf "%s / %s / %s", v[1], v[int((NR + 1) / 2)], v[NR]}'
}
row() { printf '| %s | %s | %s |\n' "$1" "$2" "$3"; }

echo
echo "blib: $BUILD ($(git -C "$BUILD/.." rev-parse --short HEAD 2>/dev/null || echo '?')); $RUNS runs, min / median / max"
echo
row "figure" "Frozen Bubble" "blib"
row "---" "---" "---"
row "idle CPU on the start screen, % of a core (all threads)" "$(mmm cpu_start_fb)" "$(mmm cpu_start_blib)"
row "idle CPU in a level, aiming, % of a core" "$(mmm cpu_level_fb)" "$(mmm cpu_level_blib)"
row "start page at 1080x1920, headless, every frame drawn: fps" "—" "$(mmm big_fps)"
row "start page at 1080x1920: wall / CPU ms a frame" "—" "$(mmm big_wall) · $(mmm big_cpu)"
row "one level frame, headless, aiming, 540x960, drawn: wall ms" "—" "$(mmm level_wall)"
row "one level frame, headless, aiming, 540x960, drawn: CPU ms" "—" "$(mmm level_cpu)"
row "one level frame, headless, no picture asked: wall / CPU ms" "—" "$(mmm sim_wall) · $(mmm sim_cpu)"
row "PSS on the start page, MB" "$(mmm pss_start_fb)" "$(mmm pss_start_blib)"
row "PSS in a level, MB" "$(mmm pss_level_fb)" "$(mmm pss_level_blib)"
row "VmHWM start page / level, MB" "$(mmm hwm_start_fb) · $(mmm hwm_level_fb)" "$(mmm hwm_start_blib) · $(mmm hwm_level_blib)"
row "process start to the first change of the screen, ms" "$(mmm launch_fb)" "$(mmm launch_blib)"
row "bot, complete levels per CPU-second, stage 1" "—" "$(mmm bot_1)"
row "bot, complete levels per CPU-second, stage 20" "—" "$(mmm bot_20)"
row "bot, complete levels per CPU-second, stage 39" "—" "$(mmm bot_39)"
row "clear search, one-colour 210-bubble board, CPU µs (bench median)" "—" "$(mmm clear)"

#!/usr/bin/env bash
# Counts the product's instructions a pixel where its time cannot be taken: on a kernel that runs
# no 32-bit code the i686 module's decoder runs only under qemu-i386, whose times are the
# emulator's, but whose own log gives exact, repeatable instruction counts. Prints a table of
# instructions a pixel for the sample scene and the noisy room on the scalar, SSE2 words and
# AVX2 lookup paths (qemu has no AVX-512), summed over every thread of the frame.
#   scripts/count_instructions.sh [--size WIDTHxHEIGHT] [--threads N[,N...]] [--paths P[,P...]]
#       [--exe FILE]
#   --size: default 1920x1080. --threads: a row for each thread count (the frame timer's
#   --threads: bands forced); without it the decoder chooses. --paths: the frame timer's path
#   words (default scalar,sse2words,avx2). --exe: another build's i686 frame timer counted on
#   this tree's images (one without --threads: leave --threads out).
#   VORAVOZ_EMULATE_I386=1 scripts/count_instructions.sh     counts where the kernel runs 32-bit
#       code too (there scripts/bench.sh times the product instead; it sets the variable where it
#       has not timed the product).
# Needs root (packages, namespaces). Takes about a minute and a half at 1920x1080 and a thread
# count once built.
#
# How: the product's frame timer (bench/frame_timer, i686 build) runs exactly N frames of one
# image on one path (--frames N --path P [--threads T]) under 32-bit Wine on qemu-i386, with
# QEMU_LOG=op,exec,nochain and QEMU_DFILTER set to the program's .text (the decoder linked into
# it) in the environment: the qemu that binfmt_misc starts for the program logs each translated
# block's instructions once and a line each time a block runs, on every thread of the program,
# and scripts/count_qemu_log.awk sums them. The log goes to the program's standard error, piped
# into the counter, never to disk (about 0.5 GB a frame). A frame's count is a run of N + 1
# frames less a run of N, so the start (the threads' too), the image's header and the output
# cancel. Wine's services are started beforehand with no log and their output closed, so only
# the counted process logs into the pipe. Wine's own DLLs lie outside the range. The x86_64
# build's count this way under qemu-x86_64 was within 0.12% of callgrind's
# (docs/performance.md).
# On more than one thread a cell also gives, in brackets, the part of it run in the team's waits
# (hdr/decode/team.cpp's Team::Wait, TeamCount::WaitFor, KeptThreads::RunTeam and Loop, and
# the clock their spin reads): a member that arrives first spins for up to 50 microseconds of the
# emulator's time before it sleeps, so that part varies from run to run and is not the
# decoder's work.
#
# Where: in a sandbox of its own, a user, mount and process namespace with a binfmt_misc of its
# own (Linux 6.7 and later): its qemu entry takes only the sandbox's i386 programs, so 32-bit
# programs elsewhere on the machine run as they did (natively where the kernel runs them, other
# jobs' tests meanwhile included), and the kernel ends every process left in it when it closes.
# Where that sandbox cannot be made and the kernel runs no 32-bit code, the machine-wide qemu
# entry of the tests' emulated route is used (scripts/setup_wine32.sh); forced on a kernel that
# runs 32-bit code it fails instead, rather than emulating every i386 program on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
source scripts/windows_env.sh
source scripts/wine32_parts.sh

COUNT_DIR=$WIN32_BUILD/count       # the images, written by the product's frame timer
COUNT_PREFIX=$WIN32_BUILD/wineprefix-count
EXE=$WIN32_BUILD/bench/frame_timer.exe
FRAMES=1  # counted: runs of FRAMES + 1 and FRAMES frames
# The team's waits (count_qemu_log.awk's waiting ranges): these functions, as nm -C names them.
WAIT_FUNCTIONS=("Team::Wait()" "TeamCount::WaitFor(" "KeptThreads::RunTeam(" "KeptThreads::Loop("
    "(anonymous namespace)::CheckAWhile<" "std::chrono::_V2::steady_clock::now()" "clock_gettime")

fail() {
    echo "count_instructions: $*" >&2
    exit 1
}

# The title of the frame timer's path word $1 in the table.
path_title() {
    case $1 in
        scalar) echo scalar ;;
        sse2bytes) echo "SSE2 bytes" ;;
        sse2words) echo "SSE2 words" ;;
        avx2) echo AVX2 ;;
        *) echo "$1" ;;
    esac
}

# Instructions the program $COUNTED_EXE ran inside its .text ($TEXT_RANGE) in one run of $3
# frames of the image $1 on the path $2 on $4 threads (empty: the decoder's choice), and the part
# in the team's waits ($WAIT_RANGES): "TOTAL WAITING". Fails when the run fails or the log is not
# whole.
count_run() {
    local file=$1 path=$2 frames=$3 threads=$4 out counted total waited unlisted
    local options=(--frames "$frames" --path "$path")
    [ -z "$threads" ] || options+=(--threads "$threads")
    out=$(mktemp)
    counted=$(QEMU_LOG=op,exec,nochain QEMU_DFILTER=$TEXT_RANGE \
        "$WINE32" "$COUNTED_EXE" "${options[@]}" "$file" 2>&1 >"$out" </dev/null |
        awk -v waiting="$WAIT_RANGES" -f "$ROOT/scripts/hex.awk" \
            -f "$ROOT/scripts/count_qemu_log.awk") || true
    if ! tr -d '\r' <"$out" | grep -q "| frames: $frames |$"; then
        rm -f "$out"
        fail "the frame timer did not run $frames frames of $file on the $path path" \
            "${threads:+on $threads threads}"
    fi
    rm -f "$out"
    read -r total waited unlisted <<<"$counted"
    [ "$unlisted" = 0 ] || fail "$unlisted blocks ran without their instructions in the log ($path, $file)"
    [ "$total" -gt 0 ] || fail "no instruction logged: the program did not run under qemu in $TEXT_RANGE"
    echo "$total $waited"
}

# Prints the table: a row per scene and thread count, instructions a pixel on each path (one
# frame: a run of FRAMES + 1 frames less a run of FRAMES), every thread's; on more than one
# thread (or where the decoder chooses), in brackets, the part in the team's waits. Runs where
# 32-bit Wine runs on qemu.
count_table() {
    local width=${SIZE%x*} height=${SIZE#*x} scene name file path threads row few more
    local -a paths thread_counts
    IFS=, read -r -a paths <<<"$PATH_WORDS"
    IFS=, read -r -a thread_counts <<<"${THREAD_COUNTS:-chosen}"
    mkdir -p "$COUNT_DIR"
    cd "$COUNT_DIR"
    printf '| %s, instructions a pixel | threads |' "$SIZE"
    for path in "${paths[@]}"; do printf ' %s |' "$(path_title "$path")"; done
    printf '\n|---|---:|'
    printf -- '---:|%.0s' "${paths[@]}"
    printf '\n'
    for scene in sample noisy; do
        name="sample scene"
        [ $scene = noisy ] && name="noisy room"
        file=frame_timer_${scene}_$SIZE.hdr
        "$WINE32" "$EXE" --frames 0 --scene $scene --size "$SIZE" </dev/null >/dev/null ||
            fail "the frame timer could not write the $name"
        for threads in "${thread_counts[@]}"; do
            row="| $name | $threads |"
            [ "$threads" != chosen ] || threads=
            for path in "${paths[@]}"; do
                few=$(count_run "$file" "$path" $FRAMES "$threads")
                more=$(count_run "$file" "$path" $((FRAMES + 1)) "$threads")
                row+=$(awk -v few="$few" -v more="$more" -v p=$((width * height)) -v t="$threads" '
                    BEGIN {
                        split(few, a, " ")
                        split(more, b, " ")
                        printf " %.2f", (b[1] - a[1]) / p
                        if (t != 1) printf " (%.2f)", (b[2] - a[2]) / p
                        printf " |"
                    }')
            done
            echo "$row"
        done
    done
}

# The address ranges of WAIT_FUNCTIONS in the program $1, as count_qemu_log.awk takes them:
# "START END ..." in decimal, each function up to the next symbol's address.
wait_ranges() {
    local names
    names=$(printf '%s\n' "${WAIT_FUNCTIONS[@]}")
    i686-w64-mingw32-nm -C -n "$1" |
        awk -v names="$names" -f "$ROOT/scripts/hex.awk" -f "$ROOT/scripts/wait_ranges.awk"
}

# Boots the counting prefix (Wine's services started now, with no log and their output closed)
# and checks that 32-bit Wine runs on qemu.
boot_count_prefix() {
    export WINEPREFIX=$COUNT_PREFIX WINEARCH=win32 WINEDEBUG=-all
    boot_prefix "$WINE32" </dev/null || fail "the 32-bit prefix $COUNT_PREFIX does not boot"
    local route
    route=$(wine32_route)
    [[ $route == qemu-i386* ]] || fail "32-bit Wine runs by route '$route', not on qemu-i386"
    echo "count_instructions: 32-bit Wine on $route, prefix $COUNT_PREFIX" >&2
}

# Inside the sandbox: a binfmt_misc of its own with the qemu entry, then the count.
if [ "${1:-}" = --in-sandbox ]; then
    mount -t binfmt_misc binfmt_misc "$BINFMT" || fail "no binfmt_misc of the sandbox's own"
    qemu_entry_register "$BINFMT" qemu-i386 || fail "the sandbox's binfmt_misc refused the qemu entry"
    boot_count_prefix
    count_table
    "$WINESERVER" -k
    exit 0
fi

SIZE=1920x1080
PATH_WORDS=scalar,sse2words,avx2
THREAD_COUNTS=
COUNTED_EXE=$EXE
usage="scripts/count_instructions.sh [--size WIDTHxHEIGHT] [--threads N[,N...]]"
usage+=" [--paths P[,P...]] [--exe FILE]"
while [ $# -gt 0 ]; do
    case $1 in
        --size)
            [[ ${2:-} =~ ^[1-9][0-9]{0,4}x[1-9][0-9]{0,4}$ ]] || fail "--size takes WIDTHxHEIGHT"
            SIZE=$2
            ;;
        --threads)
            [[ ${2:-} =~ ^[1-8](,[1-8])*$ ]] || fail "--threads takes counts from 1 to 8, with commas"
            THREAD_COUNTS=$2
            ;;
        --paths)
            [[ ${2:-} =~ ^(scalar|sse2bytes|sse2words|avx2)(,(scalar|sse2bytes|sse2words|avx2))*$ ]] ||
                fail "--paths takes scalar, sse2bytes, sse2words and avx2, with commas"
            PATH_WORDS=$2
            ;;
        --exe)
            [ -f "${2:-}" ] || fail "--exe takes an i686 frame timer's file"
            COUNTED_EXE=$(realpath "$2")
            ;;
        *) fail "unknown argument $1 (usage: $usage)" ;;
    esac
    shift 2
done

[ "$(id -u)" = 0 ] || fail "needs root: it installs packages and makes namespaces"
answer=$(VORAVOZ_EMULATE_I386=0 kernel_runs_i386) && kernel=0 || kernel=$?
if [ "$kernel" = 0 ] && [ "${VORAVOZ_EMULATE_I386:-0}" = 0 ]; then
    echo "count_instructions: not counted: $answer, so scripts/bench.sh times the product" \
        "(VORAVOZ_EMULATE_I386=1 counts anyway)"
    exit 0
fi
windows_packages >&2
wine32_install >&2 || fail "32-bit Wine is not installed (above)"
qemu_user_fetch >&2 || fail "no qemu-user $QEMU_MIN_MAJOR or later (above)"
windows_build i686 --target frame_timer >/dev/null || fail "the i686 frame timer does not build"
# .text: its start and last byte, as objdump -h lists them (size, then address).
read -r text_size text_start < <(i686-w64-mingw32-objdump -h "$COUNTED_EXE" |
    awk '$2 == ".text" {print $3, $4}') || true
[ -n "${text_start:-}" ] || fail "$COUNTED_EXE has no .text section"
export SIZE PATH_WORDS THREAD_COUNTS COUNTED_EXE TEXT_RANGE WAIT_RANGES
TEXT_RANGE=$(printf '0x%x..0x%x' $((16#$text_start)) $((16#$text_start + 16#$text_size - 1)))
WAIT_RANGES=$(wait_ranges "$COUNTED_EXE")

if unshare --user --map-root-user --mount --pid --fork --mount-proc \
    mount -t binfmt_misc binfmt_misc "$BINFMT" 2>/dev/null; then
    exec unshare --user --map-root-user --mount --pid --fork --mount-proc \
        "$PWD/scripts/count_instructions.sh" --in-sandbox
fi
if [ "$kernel" != 1 ]; then
    fail "no binfmt_misc of a sandbox's own here (Linux 6.7 or later, user namespaces allowed)," \
        "and this kernel is not known to refuse 32-bit code ($answer): a machine-wide qemu entry" \
        "would emulate every i386 program on the machine, so nothing is counted"
fi
echo "count_instructions: no binfmt_misc of a sandbox's own here; using the machine-wide qemu" \
    "entry of the emulated route" >&2
trap 'WINEPREFIX=$COUNT_PREFIX "$WINESERVER" -k 2>/dev/null || true' EXIT
scripts/setup_wine32.sh >&2 || fail "32-bit Wine does not run on qemu here"
boot_count_prefix
count_table

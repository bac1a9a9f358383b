#!/usr/bin/env bash
# Makes 32-bit Windows programs runnable: Debian's 32-bit Wine, run by the kernel itself where
# the kernel runs 32-bit code (the native route), on qemu-i386 user-mode emulation where it does
# not (the emulated route). Each step is skipped when what it makes is already present and
# working, so running this again costs a few seconds.
#   scripts/setup_wine32.sh [PREFIX]   and boots a 32-bit Wine prefix in PREFIX (server left
#                                      running; end it with WINEPREFIX=PREFIX wineserver64 -k)
#   VORAVOZ_EMULATE_I386=1 scripts/setup_wine32.sh [PREFIX]
#       takes the emulated route even where the kernel runs 32-bit code, to try that route on
#       such a machine. binfmt_misc is machine-wide: it leaves the qemu entry registered and
#       enabled, so every i386 program on the machine is emulated until this script runs again
#       without the variable (it switches the entry off there) or the machine reboots.
# Needs root (packages, binfmt_misc). Every failure says which step and why. The last line names
# the route: "route native" or "route qemu-i386 MAJOR.MINOR".
#
# The pieces and why each is needed: scripts/wine32_parts.sh. Why the route is asked each run:
# - Whether the kernel runs 32-bit code depends on the machine (a hypervisor may switch IA-32
#   emulation off), so it is asked each run. An enabled binfmt_misc entry for i386 ELF takes
#   precedence over the kernel's own loader, and other jobs may be running 32-bit programs
#   through one right now: the question goes to the kernel as a probe that no such entry takes
#   (scripts/wine32_route.sh), with every entry left enabled. Only where the kernel runs the probe
#   are the i386 entries switched off (the kernel then runs those programs itself), and the
#   route is native only when the 32-bit `wine --version` runs that way too; otherwise the
#   emulated route is set up.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/wine32_route.sh
source scripts/wine32_parts.sh

ENTRY=qemu-i386-wine32

fail() {
    echo "setup_wine32: $*" >&2
    exit 1
}

# The enabled binfmt_misc entries that take i386 ELF programs, executables or shared objects (the
# Wine loader is one), one a line.
i386_entries() {
    local header
    header=$(mktemp)
    # An i386 executable's ELF header, as far as entries look.
    printf '\177ELF\001\001\001\000\000\000\000\000\000\000\000\000\002\000\003\000\001\000\000\000' >"$header"
    head -c 44 /dev/zero >>"$header"
    { binfmt_entries_taking "$header"; binfmt_entries_taking "$WINE32"; } | sort -u
    rm -f "$header"
}

# The emulated route: an i386 entry whose interpreter is qemu 8 or later, one already registered
# (judged by the interpreter's own version, whatever the entry's name) or the backports package
# unpacked into $QEMU_DIR and registered. Any other entry that would take i386 programs is
# switched off (say Debian's qemu 7.2, registered as qemu-i386).
emulate_i386() {
    [ -z "$binfmt_missing" ] || fail "$binfmt_missing"
    [ "$(cat "$BINFMT/status")" = enabled ] || echo 1 >"$BINFMT/status"
    local accepted= entry m why
    for entry in $(i386_entries); do
        m=$(qemu_major "$(binfmt_interpreter "$entry")" || true)
        if [ -z "$accepted" ] && [ -n "$m" ] && [ "$m" -ge "$QEMU_MIN_MAJOR" ]; then
            accepted=$entry
            continue
        fi
        why="no qemu version"
        [ -n "$m" ] && why="qemu $m, older than $QEMU_MIN_MAJOR"
        echo "setup_wine32: disabling binfmt_misc entry ${entry##*/}" \
            "($(sed -n 's/^interpreter //p' "$entry"): $why)"
        echo 0 >"$entry"
    done
    [ -z "$accepted" ] || return 0
    qemu_user_fetch || fail "no qemu-user $QEMU_MIN_MAJOR or later for the emulated route (above)"
    # One switched off (above, or by the native route of an earlier run) is replaced.
    if [ -e "$BINFMT/$ENTRY" ]; then echo -1 >"$BINFMT/$ENTRY"; fi
    echo "setup_wine32: registering $QEMU_INTERPRETER for i386 ELF"
    qemu_entry_register "$BINFMT" "$ENTRY" || fail "the kernel refused the binfmt_misc entry"
}

[ "$(id -u)" = 0 ] || fail "needs root: it installs packages and registers a binfmt_misc entry"

# 1. Wine's 32-bit side.
wine32_install || fail "32-bit Wine is not installed (above)"

# 2. binfmt_misc, where the kernel keeps its entries: mounted, so that they can be seen.
binfmt_missing=
if [ ! -e "$BINFMT/register" ] && ! mount -t binfmt_misc binfmt_misc "$BINFMT" 2>/dev/null; then
    binfmt_missing="could not mount binfmt_misc on $BINFMT (a container may forbid it)"
fi

# 3. The route. Native: the kernel runs the probe, then every i386 entry is switched off and
#    Wine's 32-bit loader must run without one.
answer=$(kernel_runs_i386) && kernel=0 || kernel=$?
echo "setup_wine32: $answer"
route=
if [ "$kernel" = 0 ]; then
    for entry in $(i386_entries); do
        echo "setup_wine32: switching off binfmt_misc entry ${entry##*/}" \
            "($(sed -n 's/^interpreter //p' "$entry")): the kernel runs 32-bit programs itself"
        echo 0 >"$entry" || fail "could not switch off binfmt_misc entry ${entry##*/}"
    done
    if version=$("$WINE32" --version 2>&1) && [[ $version == wine-* ]]; then
        route=native
    else
        echo "setup_wine32: $WINE32 does not run without emulation (${version:-no output});" \
            "taking the emulated route"
    fi
fi
[ -n "$route" ] || emulate_i386

# 4. Working means Wine's 32-bit loader runs, by the route chosen.
version=$("$WINE32" --version 2>&1) && [[ $version == wine-* ]] ||
    fail "$WINE32 does not run (${version:-no output}); binfmt_misc entries: $(ls "$BINFMT" 2>/dev/null | tr '\n' ' ')"
actual=$(wine32_route)
if [ -n "$route" ] && [ "$actual" != native ]; then
    fail "binfmt_misc still hands $WINE32 to $actual after its i386 entries were switched off"
elif [ -z "$route" ] && [ "$actual" = native ]; then
    fail "no binfmt_misc entry takes $WINE32 after the qemu entry was set up"
fi
route=$actual

# 5. A 32-bit prefix, booted before any test so that Wine's services never hold a test's pipes.
if [ $# -gt 0 ]; then
    source scripts/windows_env.sh
    export WINEPREFIX=$1 WINEARCH=win32
    if [ -f "$WINEPREFIX/system.reg" ] && ! grep -q '^#arch=win32' "$WINEPREFIX/system.reg"; then
        fail "$WINEPREFIX is a 64-bit prefix; remove it to make a 32-bit one"
    fi
    boot_prefix "$WINE32" || fail "the 32-bit prefix $WINEPREFIX does not boot or run programs"
    echo "setup_wine32: 32-bit prefix ready in $WINEPREFIX"
fi
echo "setup_wine32: $version, route $route"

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
# Why each piece:
# - wine32:i386 is the 32-bit Wine loader and DLLs; dpkg must first accept the i386 architecture.
# - Whether the kernel runs 32-bit code depends on the machine (a hypervisor may switch IA-32
#   emulation off), so it is asked each run. An enabled binfmt_misc entry for i386 ELF takes
#   precedence over the kernel's own loader, and other jobs may be running 32-bit programs
#   through one right now: the question goes to the kernel as a probe that no such entry takes
#   (scripts/wine32_route.sh), with every entry left enabled. Only where the kernel runs the probe
#   are the i386 entries switched off (the kernel then runs those programs itself), and the
#   route is native only when the 32-bit `wine --version` runs that way too; otherwise the
#   emulated route is set up.
# - qemu 8 or later: 7.2 (Debian 12's own) takes MAP_FIXED_NOREPLACE as a hint, and Wine stops
#   with "failed to map the shared user data". Debian 12 has a newer qemu-user in its backports
#   suite; it is downloaded with a private apt state (nothing in the machine's sources or lists
#   changes) and unpacked into a folder of its own, not installed.
# - Every Windows process Wine starts is an exec of a 32-bit ELF, so where the kernel cannot run
#   them it must hand i386 ELF files to qemu: a binfmt_misc entry with flags O (pass an open
#   file), P (keep argv[0]) and F (open the interpreter now). The entry is kernel state and
#   vanishes on reboot.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/wine32_route.sh

QEMU_DIR=${QEMU_USER_DIR:-/opt/qemu-user-backports}
QEMU_MIN_MAJOR=8
ENTRY=qemu-i386-wine32
# qemu's own i386 ELF magic and mask (executables and shared objects).
I386_MAGIC='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
I386_MASK='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

fail() {
    echo "setup_wine32: $*" >&2
    exit 1
}

# Major version of a qemu-user binary, or nothing when it does not run.
qemu_major() {
    local version
    version=$(qemu_version "$1")
    echo "${version%%.*}"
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
    local accepted= entry m why major sources mirror keyring apt_private missing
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
    local qemu=$QEMU_DIR/usr/bin/qemu-i386
    local interpreter=$QEMU_DIR/usr/libexec/qemu-binfmt/i386-binfmt-P
    major=$( [ -x "$qemu" ] && qemu_major "$qemu" || true)
    if [ -z "$major" ] || [ "$major" -lt "$QEMU_MIN_MAJOR" ]; then
        sources=/etc/apt/sources.list.d/debian.sources
        [ -f "$sources" ] || fail "no $sources: cannot tell which Debian mirror this machine uses"
        mirror=$(awk '/^URIs:/ {uri = $2} /^Suites:/ && / bookworm( |$)/ {print uri; exit}' "$sources")
        keyring=$(sed -n 's/^Signed-By: *//p' "$sources" | head -1)
        [ -n "$mirror" ] || fail "$sources names no mirror for the bookworm suite"
        echo "setup_wine32: downloading qemu-user from bookworm-backports of $mirror"
        # A private apt state: the machine's sources and package lists stay as they are.
        state=$(mktemp -d)
        trap 'rm -rf "$state"' EXIT
        mkdir -p "$state/lists/partial" "$state/cache"
        echo "deb [signed-by=${keyring:-/usr/share/keyrings/debian-archive-keyring.gpg}] $mirror bookworm-backports main" \
            >"$state/backports.list"
        apt_private=(-o Dir::Etc::sourcelist="$state/backports.list" -o Dir::Etc::sourceparts=-
            -o Dir::State::Lists="$state/lists" -o Dir::Cache="$state/cache"
            -o APT::Get::List-Cleanup=0 -o APT::Sandbox::User=root)  # _apt cannot enter $state
        apt-get "${apt_private[@]}" update -qq ||
            fail "could not read the bookworm-backports suite from $mirror"
        (cd "$state" && apt-get "${apt_private[@]}" download -qq qemu-user/bookworm-backports) ||
            fail "could not download qemu-user from bookworm-backports"
        rm -rf "$QEMU_DIR.new"
        dpkg-deb -x "$state"/qemu-user_*.deb "$QEMU_DIR.new" || fail "could not unpack the qemu-user package"
        rm -rf "$QEMU_DIR"
        mv "$QEMU_DIR.new" "$QEMU_DIR"
        rm -rf "$state"
        trap - EXIT
        major=$(qemu_major "$qemu" || true)
        if [ -z "$major" ]; then
            missing=$(ldd "$qemu" 2>/dev/null | awk '/not found/ {print $1}' | tr '\n' ' ')
            fail "$qemu does not run${missing:+ (libraries not found: $missing)}"
        fi
        [ "$major" -ge "$QEMU_MIN_MAJOR" ] ||
            fail "bookworm-backports has qemu-user $major; Wine needs $QEMU_MIN_MAJOR or later"
    fi
    [ -e "$interpreter" ] || fail "the qemu-user package has no $interpreter"
    # One switched off (above, or by the native route of an earlier run) is replaced.
    if [ -e "$BINFMT/$ENTRY" ]; then echo -1 >"$BINFMT/$ENTRY"; fi
    echo "setup_wine32: registering $interpreter for i386 ELF"
    printf ':%s:M::%s:%s:%s:OPF' "$ENTRY" "$I386_MAGIC" "$I386_MASK" "$interpreter" \
        >"$BINFMT/register" || fail "the kernel refused the binfmt_misc entry"
}

[ "$(id -u)" = 0 ] || fail "needs root: it installs packages and registers a binfmt_misc entry"

# 1. Wine's 32-bit side.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "setup_wine32: adding the i386 architecture to dpkg"
    dpkg --add-architecture i386
    apt-get update -qq || fail "apt-get update failed after adding the i386 architecture"
fi
# Its glib post-install script prints "Exec format error" lines (nothing 32-bit runs yet), so
# apt's output is shown only when the install fails.
log=$(mktemp)
if ! scripts/install_packages.sh binutils wine64 wine32:i386 >"$log" 2>&1; then
    tail -20 "$log" >&2
    fail "could not install wine32:i386 (apt's last lines above)"
fi
rm -f "$log"
[ -x "$WINE32" ] || fail "$WINE32 is missing although wine32:i386 is installed"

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

#!/usr/bin/env bash
# Makes 32-bit Windows programs runnable on a machine whose kernel runs no 32-bit code: Debian's
# 32-bit Wine on qemu-i386 user-mode emulation. Each step is skipped when what it makes is
# already present and working, so running this again costs a few seconds.
#   scripts/setup_wine32.sh [PREFIX]   and boots a 32-bit Wine prefix in PREFIX (server left
#                                      running; end it with WINEPREFIX=PREFIX wineserver64 -k)
# Needs root (packages, the binfmt_misc entry). Every failure says which step and why.
#
# Why each piece:
# - wine32:i386 is the 32-bit Wine loader and DLLs; dpkg must first accept the i386 architecture.
# - qemu 8 or later: 7.2 (Debian 12's own) takes MAP_FIXED_NOREPLACE as a hint, and Wine stops
#   with "failed to map the shared user data". Debian 12 has a newer qemu-user in its backports
#   suite; it is downloaded with a private apt state (nothing in the machine's sources or lists
#   changes) and unpacked into a folder of its own, not installed.
# - Every Windows process Wine starts is an exec of a 32-bit ELF, so the kernel must hand i386
#   ELF files to qemu: a binfmt_misc entry with flags O (pass an open file), P (keep argv[0])
#   and F (open the interpreter now). The entry is kernel state and vanishes on reboot.
set -euo pipefail
cd "$(dirname "$0")/.."

QEMU_DIR=${QEMU_USER_DIR:-/opt/qemu-user-backports}
QEMU_MIN_MAJOR=8
ENTRY=qemu-i386-wine32
BINFMT=/proc/sys/fs/binfmt_misc
WINE32=/usr/lib/wine/wine
# qemu's own i386 ELF magic and mask (executables and shared objects).
I386_MAGIC='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
I386_MASK='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

fail() {
    echo "setup_wine32: $*" >&2
    exit 1
}

# Major version of a qemu-user binary, or nothing when it does not run.
qemu_major() {
    "$1" --version 2>/dev/null | sed -n 's/^qemu-[a-z0-9_]* version \([0-9]*\)\..*/\1/p' | head -1
}

# The interpreter of a binfmt_misc entry's status file, resolved to the real binary.
entry_interpreter() {
    sed -n 's/^interpreter //p' "$1" | xargs -r readlink -f
}

# True when a binfmt_misc entry is enabled and takes i386 ELF executables.
takes_i386() {
    grep -qx enabled "$1" && grep -qx 'offset 0' "$1" &&
        grep -q '^magic 7f454c4601010100000000000000000002000300' "$1"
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
if ! scripts/install_packages.sh wine64 wine32:i386 >"$log" 2>&1; then
    tail -20 "$log" >&2
    fail "could not install wine32:i386 (apt's last lines above)"
fi
rm -f "$log"
[ -x "$WINE32" ] || fail "$WINE32 is missing although wine32:i386 is installed"

# 2. binfmt_misc, where the kernel keeps its entries.
if [ ! -e "$BINFMT/register" ]; then
    mount -t binfmt_misc binfmt_misc "$BINFMT" ||
        fail "could not mount binfmt_misc on $BINFMT (a container may forbid it)"
fi
[ "$(cat "$BINFMT/status")" = enabled ] || echo 1 >"$BINFMT/status"

# 3. An i386 entry whose interpreter is qemu 8 or later: one already registered (judged by the
#    interpreter's own version, whatever the entry's name), or the backports package unpacked
#    into $QEMU_DIR and registered. Any other entry that would take i386 programs is switched
#    off (say Debian's qemu 7.2, registered as qemu-i386).
accepted=
for entry in "$BINFMT"/*; do
    case ${entry##*/} in register | status) continue ;; esac
    takes_i386 "$entry" || continue
    m=$(qemu_major "$(entry_interpreter "$entry")" || true)
    if [ -z "$accepted" ] && [ -n "$m" ] && [ "$m" -ge "$QEMU_MIN_MAJOR" ]; then
        accepted=$entry major=$m
        continue
    fi
    why="no qemu version"
    [ -n "$m" ] && why="qemu $m, older than $QEMU_MIN_MAJOR"
    echo "setup_wine32: disabling binfmt_misc entry ${entry##*/}" \
        "($(sed -n 's/^interpreter //p' "$entry"): $why)"
    echo 0 >"$entry"
done
if [ -z "$accepted" ]; then
    QEMU=$QEMU_DIR/usr/bin/qemu-i386
    INTERPRETER=$QEMU_DIR/usr/libexec/qemu-binfmt/i386-binfmt-P
    major=$( [ -x "$QEMU" ] && qemu_major "$QEMU" || true)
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
        major=$(qemu_major "$QEMU" || true)
        if [ -z "$major" ]; then
            missing=$(ldd "$QEMU" 2>/dev/null | awk '/not found/ {print $1}' | tr '\n' ' ')
            fail "$QEMU does not run${missing:+ (libraries not found: $missing)}"
        fi
        [ "$major" -ge "$QEMU_MIN_MAJOR" ] ||
            fail "bookworm-backports has qemu-user $major; Wine needs $QEMU_MIN_MAJOR or later"
    fi
    [ -e "$INTERPRETER" ] || fail "the qemu-user package has no $INTERPRETER"
    [ -e "$BINFMT/$ENTRY" ] && echo -1 >"$BINFMT/$ENTRY"  # switched off above: replace it
    echo "setup_wine32: registering $INTERPRETER for i386 ELF"
    printf ':%s:M::%s:%s:%s:OPF' "$ENTRY" "$I386_MAGIC" "$I386_MASK" "$INTERPRETER" \
        >"$BINFMT/register" || fail "the kernel refused the binfmt_misc entry"
    accepted=$BINFMT/$ENTRY
fi

# 4. Working means a 32-bit ELF actually runs through the entry.
version=$("$WINE32" --version 2>&1) && [[ $version == wine-* ]] ||
    fail "$WINE32 does not run through binfmt_misc (${version:-no output}); entries: $(ls "$BINFMT")"
echo "setup_wine32: $version on qemu $major ($(sed -n 's/^interpreter //p' "$accepted"))"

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

# The parts of the 32-bit Wine routes, put in place without changing how the machine runs
# programs (source it, after scripts/wine32_route.sh): Debian's 32-bit Wine, and qemu-user 8 or
# later unpacked into a folder of its own, with the binfmt_misc entry that hands i386 ELF programs
# to it. scripts/setup_wine32.sh registers that entry machine-wide where the kernel runs no 32-bit
# code; scripts/count_instructions.sh registers it in a binfmt_misc of its own.
#
# Why each piece:
# - wine32:i386 is the 32-bit Wine loader and DLLs; dpkg must first accept the i386 architecture.
# - qemu 8 or later: 7.2 (Debian 12's own) takes MAP_FIXED_NOREPLACE as a hint, and Wine stops
#   with "failed to map the shared user data". Debian 12 has a newer qemu-user in its backports
#   suite; it is downloaded with a private apt state (nothing in the machine's sources or lists
#   changes) and unpacked into a folder of its own, not installed.
# - Every Windows process Wine starts is an exec of a 32-bit ELF, so where the kernel cannot run
#   them (or where they are to be counted) binfmt_misc must hand i386 ELF files to qemu: an entry
#   with flags O (pass an open file), P (keep argv[0]) and F (open the interpreter now). The entry
#   is kernel state and vanishes on reboot.

QEMU_DIR=${QEMU_USER_DIR:-/opt/qemu-user-backports}
QEMU_MIN_MAJOR=8
QEMU_INTERPRETER=$QEMU_DIR/usr/libexec/qemu-binfmt/i386-binfmt-P
# qemu's own i386 ELF magic and mask (executables and shared objects).
I386_MAGIC='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
I386_MASK='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

# Major version of a qemu-user binary, or nothing when it does not run.
qemu_major() {
    local version
    version=$(qemu_version "$1")
    echo "${version%%.*}"
}

# Installs Debian's 32-bit Wine (wine32:i386, after adding the i386 architecture to dpkg) and
# binutils when missing. On failure prints why (with apt's last lines) to stderr and returns 1.
wine32_install() {
    local log
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        echo "wine32: adding the i386 architecture to dpkg"
        dpkg --add-architecture i386
        if ! apt-get update -qq; then
            echo "wine32: apt-get update failed after adding the i386 architecture" >&2
            return 1
        fi
    fi
    # Its glib post-install script prints "Exec format error" lines where nothing 32-bit runs
    # yet, so apt's output is shown only when the install fails.
    log=$(mktemp)
    if ! scripts/install_packages.sh binutils wine64 wine32:i386 >"$log" 2>&1; then
        tail -20 "$log" >&2
        rm -f "$log"
        echo "wine32: could not install wine32:i386 (apt's last lines above)" >&2
        return 1
    fi
    rm -f "$log"
    if [ ! -x "$WINE32" ]; then
        echo "wine32: $WINE32 is missing although wine32:i386 is installed" >&2
        return 1
    fi
}

# Makes $QEMU_DIR hold qemu-user QEMU_MIN_MAJOR or later (downloaded only when it does not yet).
# On failure prints why to stderr and returns 1.
qemu_user_fetch() {
    local qemu=$QEMU_DIR/usr/bin/qemu-i386 major sources mirror keyring state missing
    local apt_private
    major=$( [ -x "$qemu" ] && qemu_major "$qemu" || true)
    [ -n "$major" ] && [ "$major" -ge "$QEMU_MIN_MAJOR" ] && [ -e "$QEMU_INTERPRETER" ] && return 0
    sources=/etc/apt/sources.list.d/debian.sources
    if [ ! -f "$sources" ]; then
        echo "qemu-user: no $sources: cannot tell which Debian mirror this machine uses" >&2
        return 1
    fi
    mirror=$(awk '/^URIs:/ {uri = $2} /^Suites:/ && / bookworm( |$)/ {print uri; exit}' "$sources")
    keyring=$(sed -n 's/^Signed-By: *//p' "$sources" | head -1)
    if [ -z "$mirror" ]; then
        echo "qemu-user: $sources names no mirror for the bookworm suite" >&2
        return 1
    fi
    echo "qemu-user: downloading qemu-user from bookworm-backports of $mirror"
    state=$(mktemp -d)
    mkdir -p "$state/lists/partial" "$state/cache"
    echo "deb [signed-by=${keyring:-/usr/share/keyrings/debian-archive-keyring.gpg}] $mirror bookworm-backports main" \
        >"$state/backports.list"
    apt_private=(-o Dir::Etc::sourcelist="$state/backports.list" -o Dir::Etc::sourceparts=-
        -o Dir::State::Lists="$state/lists" -o Dir::Cache="$state/cache"
        -o APT::Get::List-Cleanup=0 -o APT::Sandbox::User=root)  # _apt cannot enter $state
    if ! apt-get "${apt_private[@]}" update -qq; then
        echo "qemu-user: could not read the bookworm-backports suite from $mirror" >&2
        rm -rf "$state"
        return 1
    fi
    if ! (cd "$state" && apt-get "${apt_private[@]}" download -qq qemu-user/bookworm-backports); then
        echo "qemu-user: could not download qemu-user from bookworm-backports" >&2
        rm -rf "$state"
        return 1
    fi
    rm -rf "$QEMU_DIR.new"
    if ! dpkg-deb -x "$state"/qemu-user_*.deb "$QEMU_DIR.new"; then
        echo "qemu-user: could not unpack the qemu-user package" >&2
        rm -rf "$state"
        return 1
    fi
    rm -rf "$QEMU_DIR" "$state"
    mv "$QEMU_DIR.new" "$QEMU_DIR"
    major=$(qemu_major "$qemu" || true)
    if [ -z "$major" ]; then
        missing=$(ldd "$qemu" 2>/dev/null | awk '/not found/ {print $1}' | tr '\n' ' ')
        echo "qemu-user: $qemu does not run${missing:+ (libraries not found: $missing)}" >&2
        return 1
    fi
    if [ "$major" -lt "$QEMU_MIN_MAJOR" ]; then
        echo "qemu-user: bookworm-backports has qemu-user $major; Wine needs $QEMU_MIN_MAJOR or later" >&2
        return 1
    fi
    if [ ! -e "$QEMU_INTERPRETER" ]; then
        echo "qemu-user: the qemu-user package has no $QEMU_INTERPRETER" >&2
        return 1
    fi
}

# Registers $QEMU_INTERPRETER for i386 ELF as the entry named $2 in the binfmt_misc mounted at
# $1. Returns the kernel's answer: non-zero when it refused the entry.
qemu_entry_register() {
    printf ':%s:M::%s:%s:%s:OPF' "$2" "$I386_MAGIC" "$I386_MASK" "$QEMU_INTERPRETER" \
        >"$1/register"
}

# How 32-bit programs run on this machine (source it; scripts/windows_env.sh does). Whether the
# kernel runs 32-bit code itself depends on the machine: some kernels do (IA-32 emulation
# built in and allowed), others answer "Exec format error". Where they do not, a binfmt_misc
# entry hands i386 ELF programs to qemu-i386 (scripts/setup_wine32.sh). Such an entry takes
# precedence over the kernel's own loader, so what runs a given program is decided by the
# enabled entries first and by the kernel only when none of them takes it.

WINE32=/usr/lib/wine/wine
BINFMT=/proc/sys/fs/binfmt_misc

# True when the binfmt_misc entry whose status file is $1 is enabled and takes the program $2:
# the kernel's own test (the bytes at the entry's offset, under its mask, equal its magic; or the
# file name ends in the entry's extension).
binfmt_entry_takes() {
    local entry=$1 file=$2 offset magic mask extension bytes i m
    grep -qx enabled "$entry" 2>/dev/null || return 1
    extension=$(sed -n 's/^extension //p' "$entry")
    if [ -n "$extension" ]; then
        [[ ${file##*/} == *"$extension" ]]
        return
    fi
    offset=$(sed -n 's/^offset //p' "$entry")
    magic=$(sed -n 's/^magic //p' "$entry")
    mask=$(sed -n 's/^mask //p' "$entry")
    [ -n "$offset" ] && [ -n "$magic" ] || return 1
    bytes=$(od -An -v -tx1 -j "$offset" -N $((${#magic} / 2)) "$file" 2>/dev/null | tr -d ' \n')
    [ ${#bytes} -eq ${#magic} ] || return 1
    for ((i = 0; i < ${#magic}; i += 2)); do
        m=255
        [ -n "$mask" ] && m=$((16#${mask:i:2}))
        (((16#${bytes:i:2} & m) == (16#${magic:i:2} & m))) || return 1
    done
}

# The enabled binfmt_misc entries (their status files) that take the program $1, one a line.
binfmt_entries_taking() {
    local entry
    [ -e "$BINFMT/status" ] || return 0
    for entry in "$BINFMT"/*; do
        case ${entry##*/} in register | status) continue ;; esac
        if binfmt_entry_takes "$entry" "$1"; then echo "$entry"; fi
    done
}

# The interpreter of a binfmt_misc entry's status file, resolved to the real binary.
binfmt_interpreter() {
    sed -n 's/^interpreter //p' "$1" | xargs -r readlink -f
}

# "MAJOR.MINOR" of a qemu-user binary, or nothing when it does not run.
qemu_version() {
    "$1" --version 2>/dev/null |
        sed -n 's/^qemu-[a-z0-9_]* version \([0-9]*\.[0-9]*\).*/\1/p' | head -1
}

# Writes into the folder $1 the kernel probe: i386_plain, a static i386 program that only exits
# with status 7, and i386_marked, the same program with the first padding byte of its ELF
# identification set to 1. Linux's ELF loader ignores that byte (nothing reads it: the program
# has no interpreter), but qemu's binfmt_misc magic requires it to be 0, so no entry registered
# for i386 ELF takes the marked program: running it asks the kernel itself, while the entries
# stay enabled for the 32-bit programs that run at the same time.
i386_probe_build() {
    printf '.globl _start\n_start:\n\tmovl $1, %%eax\n\tmovl $7, %%ebx\n\tint $0x80\n' \
        >"$1/i386_probe.s"
    as --32 -o "$1/i386_probe.o" "$1/i386_probe.s" &&
        ld -m elf_i386 -o "$1/i386_plain" "$1/i386_probe.o" &&
        cp "$1/i386_plain" "$1/i386_marked" &&
        printf '\001' | dd of="$1/i386_marked" bs=1 seek=9 conv=notrunc status=none
}

# Asks whether the kernel runs 32-bit code itself; prints the answer and returns
#   0  it does: the marked probe exited with its 7
#   1  it does not: "Exec format error"
#   2  no answer: the probe could not be built, an enabled entry takes even the marked probe
#      (its answer would be that entry's), or the probe failed some other way.
# VORAVOZ_EMULATE_I386=1 makes the answer 1 without asking (see scripts/setup_wine32.sh).
kernel_runs_i386() {
    if [ "${VORAVOZ_EMULATE_I386:-0}" != 0 ]; then
        echo "VORAVOZ_EMULATE_I386=$VORAVOZ_EMULATE_I386: counted as a kernel that runs no 32-bit code"
        return 1
    fi
    local dir taker out status
    dir=$(mktemp -d)
    if ! i386_probe_build "$dir" 2>"$dir/build.log"; then
        echo "the i386 probe does not build: $(tr '\n' ' ' <"$dir/build.log")"
        rm -rf "$dir"
        return 2
    fi
    taker=$(binfmt_entries_taking "$dir/i386_marked" | head -1)
    if [ -n "$taker" ]; then
        echo "binfmt_misc entry ${taker##*/} takes even the marked i386 probe ($(binfmt_interpreter "$taker"))"
        rm -rf "$dir"
        return 2
    fi
    out=$("$dir/i386_marked" 2>&1)
    status=$?
    rm -rf "$dir"
    case $status:$out in
        7:) echo "the kernel runs 32-bit code: a static i386 program ran"; return 0 ;;
        *"Exec format error"*) echo "the kernel runs no 32-bit code: Exec format error"; return 1 ;;
        *) echo "the i386 probe ended with status $status${out:+: $out}"; return 2 ;;
    esac
}

# The route 32-bit Wine takes right now: "native" when no enabled binfmt_misc entry takes its
# loader (the kernel runs it), else "qemu-i386 MAJOR.MINOR" (or the entry's interpreter when it
# is not qemu). Meaningful once scripts/setup_wine32.sh has made Wine run.
wine32_route() {
    local entry interpreter version
    entry=$(binfmt_entries_taking "$WINE32" | head -1)
    if [ -z "$entry" ]; then
        echo native
        return
    fi
    interpreter=$(binfmt_interpreter "$entry")
    version=$(qemu_version "$interpreter")
    if [ -n "$version" ]; then
        echo "qemu-i386 $version"
    else
        echo "binfmt_misc ${entry##*/} ($interpreter)"
    fi
}

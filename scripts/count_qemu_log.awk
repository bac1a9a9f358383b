# Sums the guest instructions that a qemu user-mode log of op,exec,nochain says were run. op
# lists each translated block once ("OP:", then for each guest instruction a " ---- PC ..."
# line and its TCG operations), as qemu's own translator split it; exec writes a "Trace" line
# each time a block starts (nochain sends every block through the loop that logs). Each block's
# count is kept under its address, the latest translation's when a block is translated again.
# The log of a program with several threads holds every thread's blocks: qemu writes a listing
# or a Trace line whole, under its log's lock.
# (in_asm's listing is no count: its disassembler loses its way in some AVX2 instructions, such
# as vbroadcasti128, and lists the bytes as several instructions.)
# -v waiting="START END ..." (decimal addresses, each range START to END - 1) names code whose
# instructions are also summed apart: the team's waits, whose spin runs as long as a member
# waits rather than as the work asks.
# Prints "INSTRUCTIONS WAITING UNLISTED": the sum, the part run in the waiting ranges, and how
# many executed blocks had no listing (they count 0; the log is incomplete if not 0). Other
# lines (the program's own standard error) are ignored. Run with hex.awk.
BEGIN {
    ranges = split(waiting, bound, " ") / 2
}
function in_waiting(address,    value, r) {
    value = hex(address)
    for (r = 0; r < ranges; r++)
        if (value >= bound[2 * r + 1] + 0 && value < bound[2 * r + 2] + 0) return 1
    return 0
}
function close_listing() {
    if (listing && pc != "") {
        size[pc] = count
        waits[pc] = in_waiting(pc)
    }
    listing = 0
}
$1 == "Trace" {
    close_listing()
    # Trace CPU: HOST_ADDRESS [CS_BASE/PC/FLAGS/CFLAGS] SYMBOL
    split($4, field, "/")
    block = field[2]
    sub(/^0+/, "", block)
    if (block in size) {
        total += size[block]
        if (waits[block]) waited += size[block]
    } else unlisted++
    next
}
$1 == "OP:" {
    close_listing()
    listing = 1
    pc = ""
    count = 0
    next
}
listing && $1 == "----" {
    if (pc == "") {
        pc = $2
        sub(/^0+/, "", pc)
    }
    count++
}
END { printf "%.0f %.0f %d\n", total, waited, unlisted }

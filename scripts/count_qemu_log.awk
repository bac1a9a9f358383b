# Sums the guest instructions that a qemu user-mode log of op,exec,nochain says were run. op
# lists each translated block once ("OP:", then for each guest instruction a " ---- PC ..."
# line and its TCG operations), as qemu's own translator split it; exec writes a "Trace" line
# each time a block starts (nochain sends every block through the loop that logs). Each block's
# count is kept under its address, the latest translation's when a block is translated again.
# (in_asm's listing is no count: its disassembler loses its way in some AVX2 instructions, such
# as vbroadcasti128, and lists the bytes as several instructions.) Prints "INSTRUCTIONS
# UNLISTED": the sum, and how many executed blocks had no listing (they count 0; the log is
# incomplete if not 0). Other lines (the program's own standard error) are ignored.
function close_listing() {
    if (listing && pc != "") size[pc] = count
    listing = 0
}
$1 == "Trace" {
    close_listing()
    # Trace CPU: HOST_ADDRESS [CS_BASE/PC/FLAGS/CFLAGS] SYMBOL
    split($4, field, "/")
    block = field[2]
    sub(/^0+/, "", block)
    if (block in size) total += size[block]
    else unlisted++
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
END { printf "%.0f %d\n", total, unlisted }

# Sums the guest instructions that a qemu user-mode log of in_asm,exec,nochain says were run:
# in_asm lists each translated block's instructions once ("IN:", one line per instruction, a
# blank line after), exec writes a "Trace" line each time a block starts (nochain sends every
# block through the loop that logs). Each block's count is kept under its address, the latest
# translation's when a block is translated again. Prints "INSTRUCTIONS UNLISTED": the sum, and
# how many executed blocks had no listing (they count 0; the log is incomplete if not 0).
# Other lines (the program's own standard error) are ignored.
$1 == "Trace" {
    # Trace CPU: HOST_ADDRESS [CS_BASE/PC/FLAGS/CFLAGS] SYMBOL
    split($4, field, "/")
    pc = field[2]
    sub(/^0+/, "", pc)
    if (pc in size) total += size[pc]
    else unlisted++
    next
}
$1 == "IN:" {
    listing = 1
    pc = ""
    count = 0
    next
}
listing && /^0x/ {
    if (pc == "") {
        pc = substr($1, 3, length($1) - 3)
        sub(/^0+/, "", pc)
    }
    # An instruction longer than the bytes column goes on in a line of bytes alone.
    if ($NF !~ /^[0-9a-f][0-9a-f]$/) count++
    next
}
listing {
    size[pc] = count
    listing = 0
}
END { printf "%.0f %d\n", total, unlisted }

# The value of hexadecimal digits (without 0x): shared by count_qemu_log.awk and wait_ranges.awk.
function hex(digits,    i, value) {
    digits = tolower(digits)
    value = 0
    for (i = 1; i <= length(digits); i++)
        value = value * 16 + index("0123456789abcdef", substr(digits, i, 1)) - 1
    return value
}

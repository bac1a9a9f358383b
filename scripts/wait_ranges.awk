# From nm -C -n's listing of a program, the address ranges of the functions named in names (one a
# line; a name ending in "(" or "<" takes every overload or instance): "START END ..." in
# decimal, each function up to the next symbol's address. Run with hex.awk.
BEGIN { wanted = split(names, name, "\n") }
$2 !~ /^[tT]$/ { next }
{
    address = hex($1)
    if (open && address > start) {
        printf "%.0f %.0f ", start, address
        open = 0
    }
    symbol = substr($0, length($1) + length($2) + 3)
    for (i = 1; i <= wanted; i++)
        if (index(symbol, name[i]) == 1 && (symbol == name[i] || name[i] ~ /[(<]$/)) {
            if (!open) start = address
            open = 1
        }
}

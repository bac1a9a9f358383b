# ctest runs whose notes reach CI's log (source it). ctest shows a passing test's output only
# with --output-on-failure or -V, but keeps every test's output in its log,
# BUILD/Testing/Temporary/LastTest.log. The lines meant for CI's log are taken from there: the
# lookup paths that the decoder's differential test compared with the reference ("lookup path
# ...", tests/hdr/differential_test.cpp) and every repeat of a test whose Wine did not start
# ("wine_run: repeating ...", scripts/wine_run.sh).

# The decoder's lookup paths (hdr/path/lookup_path.h; by the differential test's names) that a
# processor with the flags in /proc/cpuinfo runs: scalar always, sse2bytes and sse2words where
# sse2 is listed, avx2 where it is, avx512vbmi where avx512f, avx512bw and avx512vbmi are (Linux
# lists AVX flags only when it also saves those registers).
cpu_lookup_paths() {
    local flags paths=scalar
    flags=" $(grep -m1 '^flags' /proc/cpuinfo | cut -d: -f2) "
    [[ $flags == *" sse2 "* ]] && paths+=" sse2bytes sse2words"
    [[ $flags == *" avx2 "* ]] && paths+=" avx2"
    if [[ $flags == *" avx512f "* && $flags == *" avx512bw "* && $flags == *" avx512vbmi "* ]]; then
        paths+=" avx512vbmi"
    fi
    echo "$paths"
}

#   ctest_noted BUILD_DIR EXPECTED_LOOKUP_PATHS CTEST_ARGUMENT...
# Runs ctest with VORAVOZ_EXPECT_LOOKUPS set, so the differential test fails where it compared
# fewer lookup paths than expected, then prints the notes of its log. Returns ctest's status.
ctest_noted() {
    local build=$1 expected=$2 status=0
    shift 2
    VORAVOZ_EXPECT_LOOKUPS=$expected ctest "$@" || status=$?
    echo "notes of the tests in $build (lookup paths expected: $expected):"
    awk '/^[0-9]+\/[0-9]+ Test: / { test = substr($0, index($0, ": ") + 2) }
         { sub(/\r$/, "") }
         /^(lookup path |wine_run: )/ { print "  " test ": " $0; notes++ }
         END { if (!notes) print "  none" }' "$build/Testing/Temporary/LastTest.log"
    return "$status"
}

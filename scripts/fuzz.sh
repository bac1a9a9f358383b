#!/usr/bin/env bash
# libFuzzer campaigns (clang 14, AddressSanitizer + UndefinedBehaviorSanitizer) in build-fuzz
# (the fuzz preset).
#   scripts/fuzz.sh smoke                      each target about a minute, in parallel (CI)
#   scripts/fuzz.sh long [seconds] [targets]   long campaigns (default 1800 s, all targets)
# Corpora grow in build-fuzz/corpus/<target>, starting from seeds made by our RGBE writer;
# anything found lands in build-fuzz/findings/<target>/ and fails the run. Copy a finding to
# fuzz/regressions/<target>/ once fixed: the replay tests run it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-smoke}
case "$mode" in
    smoke) seconds=60; shift || true ;;
    long) seconds=${2:-1800}; shift $(( $# < 2 ? $# : 2 )) ;;
    *) echo "usage: $0 smoke | long [seconds] [decode|paths|settings ...]" >&2; exit 2 ;;
esac
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(decode paths settings)

scripts/setup.sh
scripts/install_packages.sh clang-14 libclang-rt-14-dev

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_seeds "${targets[@]/#/fuzz_}"
build-fuzz/fuzz/fuzz_seeds build-fuzz/seeds

# Longest input each target sees: the decoder needs room for a header and some scanlines, the
# paths room past the 4095-byte limit.
declare -A max_len=([decode]=8192 [paths]=8400 [settings]=1024)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
pids=()
for t in "${targets[@]}"; do
    mkdir -p "build-fuzz/corpus/$t" "build-fuzz/findings/$t" build-fuzz/logs
    inputs=("build-fuzz/corpus/$t" "build-fuzz/seeds/$t")
    [ -d "fuzz/regressions/$t" ] && inputs+=("fuzz/regressions/$t")
    build-fuzz/fuzz/fuzz_$t "${inputs[@]}" \
        -dict="fuzz/dict/$t.dict" -max_len="${max_len[$t]}" -max_total_time="$seconds" \
        -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 -print_final_stats=1 \
        -artifact_prefix="build-fuzz/findings/$t/" >"build-fuzz/logs/$t.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
    t=${targets[$i]}
    if wait "${pids[$i]}"; then result=ok; else result=FAILED; status=1; fi
    summary=$(grep -E '^#[0-9]+.*(DONE|cov:)' "build-fuzz/logs/$t.log" | tail -1 || true)
    execs=$(grep -E '^stat::number_of_executed_units' "build-fuzz/logs/$t.log" | awk '{print $2}' || true)
    echo "fuzz $t: $result, ${execs:-?} executions, ${summary:-no stats} (log build-fuzz/logs/$t.log)"
    [ "$result" = ok ] || tail -40 "build-fuzz/logs/$t.log"
done
exit $status

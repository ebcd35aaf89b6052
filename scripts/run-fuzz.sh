#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a number of seconds each, starting from
# the checked-in seeds in fuzz/corpus/<target>/. New inputs go to <build>/fuzz-corpus, so
# the checked-in corpus stays as it is; a crash, a leak, a sanitizer report or an input
# that runs longer than 10 s fails the run and leaves the input in <build>/fuzz-artifacts.
#   scripts/run-fuzz.sh BUILD_DIR SECONDS [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: run-fuzz.sh BUILD_DIR SECONDS [TARGET...]}
seconds=${2:?usage: run-fuzz.sh BUILD_DIR SECONDS [TARGET...]}
shift 2
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for dir in fuzz/corpus/*/; do
        targets+=("$(basename "$dir")")
    done
fi

status=0
mkdir -p "$build/fuzz-artifacts" "$build/fuzz-logs"
for target in "${targets[@]}"; do
    work="$build/fuzz-corpus/$target"
    log="$build/fuzz-logs/$target.log"
    mkdir -p "$work"
    # -max_len: room for a few whole packets of 2069 bytes; -timeout: a hang is a finding.
    if "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -max_len=12000 \
        -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/fuzz-artifacts/$target-" \
        "$work" "fuzz/corpus/$target" >"$log" 2>&1; then
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
        echo "fuzz $target: ${seconds}s, ${runs:-?} runs, nothing found"
    else
        echo "fuzz $target: FAILED (log $log)"
        grep -E 'ERROR|expectation broken|SUMMARY|Test unit written' "$log" | head -20 || true
        status=1
    fi
done
exit $status

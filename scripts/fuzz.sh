#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and the sanitizers, and runs
# each for a bounded time on its corpus under fuzz/corpus/<target>, which keeps
# what the run finds. Fails on the first crash, sanitizer report or leak.
#   FUZZ_SECONDS   seconds per target (default 30)
#   FUZZ_TARGETS   targets to run (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-30}"
targets="${FUZZ_TARGETS:-fuzz_statement fuzz_formats fuzz_connection fuzz_numedit}"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DENABLE_SANITIZERS=ON -DENABLE_FUZZING=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz --parallel 2 --target fuzz_all
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
mkdir -p build-fuzz/artifacts
for t in $targets; do
  corpus="fuzz/corpus/${t#fuzz_}"
  mkdir -p "$corpus"
  echo "fuzz: $t for ${seconds}s on $corpus"
  "build-fuzz/bin/$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=8192 \
    -artifact_prefix="build-fuzz/artifacts/$t-" -print_final_stats=1 "$corpus" 2>"build-fuzz/$t.log" \
    || { tail -n 60 "build-fuzz/$t.log"; echo "fuzz: $t failed (reproduce: build-fuzz/bin/$t build-fuzz/artifacts/$t-*)"; exit 1; }
  grep -E "^stat::number_of_executed_units|^stat::new_units_added" "build-fuzz/$t.log" | sed "s/^/fuzz: $t /"
done

#!/usr/bin/env bash
# Sets everything up and runs the whole test suite (AddressSanitizer + UndefinedBehaviorSanitizer),
# then the keyboard monkey on the screens and each fuzz target for a short bounded
# time (scripts/fuzz.sh). MONKEY_SECONDS runs the monkey longer (default 90).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DENABLE_SANITIZERS=ON >/dev/null
cmake --build build-test --parallel 2
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-test --output-on-failure -j 2 "$@"
# The same seeds on every run, so that a red run is the code's and replays
# as it is; MONKEY_SEED=<n> (or a longer MONKEY_SECONDS) explores further.
MONKEY_SEED="${MONKEY_SEED:-1}" MONKEY_OUT=build-test build-test/bin/monkey --seconds "${MONKEY_SECONDS:-90}"
bash scripts/fuzz.sh

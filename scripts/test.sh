#!/usr/bin/env bash
# Sets up, builds and runs every test, every build with warnings as errors:
#  0. every tracked source in the project's clang-format style;
#  1. the full build (editor included) and its tests, then a Release build
#     of everything and its core tests;
#  2. everything but the editor, built without Qt under AddressSanitizer and
#     UndefinedBehaviorSanitizer (which also proves the core free of Qt);
#  3. the worker-thread tests under ThreadSanitizer;
#  4. short libFuzzer runs over every reader of outside data (QV_FUZZ_SECONDS,
#     the whole budget);
#  5. the Windows builds (MinGW-w64, 64-bit with the editor on a static Qt
#     built from Debian's sources, and 32-bit), their tests under Wine, the
#     Windows package and the editor driven end to end (scripts/test-windows.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
. "$root/scripts/lib.sh"

"$root/scripts/setup.sh" test

echo "== Formatting of every tracked source"
git -C "$root" ls-files -z '*.cpp' '*.h' | (cd "$root" && xargs -0 clang-format --dry-run --Werror)

echo "== Full build and tests"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_WERROR=ON >/dev/null
cmake --build "$root/build"
(cd "$root/build" && ctest --output-on-failure -j "$jobs")

echo "== Release build of everything, its core tests once"
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_WERROR=ON >/dev/null
cmake --build "$root/build-release"
# The programs labelled core in tests/CMakeLists.txt.
programs="$(qv_test_programs "$root/build-release" core)"
for program in $programs; do
  (cd "$root/build-release/tests" && QV_SOURCE_DIR="$root" QV_BINARY_DIR="$root/build-release" \
    "./$program" --gtest_brief=1)
done

echo "== Core without Qt, under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DQV_BUILD_GUI=OFF -DQV_SANITIZE=ON -DQV_WERROR=ON >/dev/null
cmake --build "$root/build-asan"
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs")

echo "== Worker threads under ThreadSanitizer"
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQV_BUILD_GUI=OFF -DQV_TSAN=ON -DQV_WERROR=ON >/dev/null
# The tests that declare the label worker-threads (tests/support/test_labels.h).
programs="$(qv_test_programs "$root/build-tsan" worker-threads)"
# shellcheck disable=SC2086  # one word per program
cmake --build "$root/build-tsan" --target $programs
for program in $programs; do
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$root/build-tsan/tests/$program" --qv_only=worker-threads
done

echo "== Short fuzz runs of every reader of outside data"
cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQV_FUZZ=ON -DQV_BUILD_GUI=OFF -DQV_BUILD_TESTS=OFF -DQV_WERROR=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$root/build-fuzz" --target qv_fuzz_targets
# QV_FUZZ_SECONDS is the budget of the whole step: a third for the definition
# loader, the richest reader, the rest shared by the others.
fuzz_budget="${QV_FUZZ_SECONDS:-45}"
fuzz_others=(config_file exec_record registry_file drive_map mountinfo cmd_line task_reply datetime_pattern)
corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
for target in definition "${fuzz_others[@]}"; do
  if [ "$target" = definition ]; then
    seconds=$((fuzz_budget / 3))
  else
    seconds=$(((fuzz_budget - fuzz_budget / 3) / ${#fuzz_others[@]}))
  fi
  [ "$seconds" -ge 1 ] || seconds=1
  mkdir "$corpus/$target"
  cp "$root/fuzz/corpus/$target"/* "$corpus/$target"/
  echo "-- fuzz_$target, $seconds s"
  "$root/build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 "$corpus/$target" 2>&1 | tail -n 12
done
echo "fuzz runs clean"

echo "== Windows builds under Wine"
"$root/scripts/test-windows.sh"

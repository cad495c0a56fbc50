#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the whole suite (unit, window and end-to-end tests) in a normal build;
#   2. a quick run of the site-scale benchmark script (200 emulated devices,
#      inside namespaces of its own) to check that it still works end to end,
#      and one round of the scan among 2000 forged replies;
#   3. the core and window suites again under AddressSanitizer and
#      UndefinedBehaviorSanitizer;
#   4. the fuzzers of the datagram, plan and backup readers, sharing one
#      bounded time; an input that breaks one is kept in tests/fuzz/regressions*
#      and replayed by every later run;
#   5. the Debian package built from the first build, checked by lintian,
#      desktop-file-validate and appstreamcli, installed, run and removed;
#   6. the window and the tool built for Windows against Qt for Windows
#      (built from Debian's sources once, cached outside the tree), packaged
#      as a folder, a zip and an installer, and tested under wine
#      (scripts/test-windows.sh: the cross-built suites, korvane.exe's
#      end-to-end cases, the window on the wire, the installer).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"
fuzz_seconds="${FUZZ_SECONDS:-60}"

./scripts/install-deps.sh --windows

echo "== build and test"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j1

echo "== site-scale smoke"
stage_start=$SECONDS
./bench/run_scale.sh --smoke --build build
echo "== site-scale smoke: $((SECONDS - stage_start)) s"
stage_start=$SECONDS
./bench/forged_scan.sh --rounds 1 --devices 200 --build build
echo "== forged-reply scan: $((SECONDS - stage_start)) s"
stage_start=$SECONDS
./bench/commission_box.sh --units 3 --boot 500 --build build
echo "== commission of a small box: $((SECONDS - stage_start)) s"

echo "== sanitizers"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVANE_SANITIZE=ON -DKORVANE_BUILD_BENCH=OFF
cmake --build build-asan -j"$jobs"
# Qt and fontconfig keep caches alive until exit; leaks are checked on the core alone.
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j1 -LE e2e
for core_tests in build-asan/tests/protocol/korvane_protocol_tests build-asan/tests/form/korvane_form_tests; do
  ASAN_OPTIONS=detect_leaks=1 "./$core_tests" --gtest_brief=1
done

echo "== fuzzing for ${fuzz_seconds}s"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVANE_BUILD_APP=OFF -DKORVANE_BUILD_TESTS=OFF -DKORVANE_BUILD_BENCH=OFF -DKORVANE_BUILD_FUZZ=ON -DKORVANE_SANITIZE=ON
cmake --build build-fuzz -j"$jobs"
# One budget for all three readers: the datagrams, the plan (CSV) and the
# backup (JSON), each with its own seeds and kept regressions.
fuzz_share=$(( (fuzz_seconds + 2) / 3 ))
corpora="$(mktemp -d)"
trap 'rm -rf "$corpora"' EXIT
for target in device_list:seeds:regressions plan:seeds_plan:regressions_plan backup:seeds_backup:regressions_backup; do
  IFS=: read -r name seeds regressions <<<"$target"
  corpus="$corpora/$name"
  mkdir -p "$corpus"
  cp tests/fuzz/"$seeds"/* "$corpus"/
  find tests/fuzz/"$regressions" -type f ! -name .keep -exec cp {} "$corpus"/ \;
  fuzz_log=build-fuzz/fuzz-$name.log
  echo "-- ${name}_fuzzer for ${fuzz_share}s"
  if ! ./build-fuzz/tests/fuzz/${name}_fuzzer -max_total_time="$fuzz_share" -print_final_stats=1 \
        -artifact_prefix=tests/fuzz/"$regressions"/ "$corpus" 2>"$fuzz_log"; then
    tail -n 40 "$fuzz_log"
    echo "The fuzzer found an input that breaks the $name reader; it is kept in tests/fuzz/$regressions:"
    for f in tests/fuzz/"$regressions"/*; do [ "$(basename "$f")" = .keep ] || { echo "$f"; base64 "$f"; }; done
    exit 1
  fi
  tail -n 12 "$fuzz_log"
done

echo "== Debian package"
stage_start=$SECONDS
./scripts/check-package.sh build
echo "== Debian package: $((SECONDS - stage_start)) s"

echo "== Windows under wine"
stage_start=$SECONDS
./scripts/test-windows.sh build build-win
echo "== Windows under wine: $((SECONDS - stage_start)) s"
echo "== all tests passed"

#!/usr/bin/env bash
# Installs what is missing, builds Ombrix and runs every test: the plain suite, the fuzzers for a
# minute each, and the suite again under AddressSanitizer and UndefinedBehaviorSanitizer. Before all
# that, the sources are searched for a pattern that GCC 12 miscompiles.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== no braced temporary among the arguments of a co_await expression"
# GCC 12 destroys a braced aggregate temporary in a co_await expression twice (co_await f(Foo{a, b})).
# Matched on one line, outside // comments: a braced initialiser (Name{, Name<…>{ or a bare {) inside
# the parentheses of the call that follows co_await; lambda bodies ([…] {, ) mutable {) are not.
co_await_braced='^(?:(?!//).)*?\bco_await\b[^;]*?\((?:[^(){};]|(\((?:[^()]|(?1))*\)))*?(?:\b(?!mutable\b|noexcept\b)\w+\s*|>\s*|[(,]\s*)\{'
found=0
offending=$(grep -rnP --include='*.cpp' --include='*.h' --include='*.hpp' --include='*.mm' "$co_await_braced" \
  Ombrix tests bench fuzz OmbrixQuickLook QuickLookHost) || found=$?
if [ "$found" -eq 0 ]; then
  echo "error: a braced temporary among the arguments of a co_await expression, which GCC 12 destroys" >&2
  echo "twice; build it as a named local first and pass that:" >&2
  echo "$offending" >&2
  exit 1
elif [ "$found" -ne 1 ]; then
  echo "error: the search for braced temporaries in co_await expressions failed" >&2
  exit 1
fi

scripts/install-deps.sh

export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
jobs=$(nproc)
fuzz_seconds="${OMBRIX_FUZZ_SECONDS:-60}"

echo "== plain build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
OMBRIX_FUZZ_CORPUS_DIR="$PWD/build/fuzz-corpus" ctest --test-dir build --output-on-failure -j "$jobs"

echo "== fuzzers (${fuzz_seconds}s each)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DOMBRIX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$jobs"
for target in build-fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="build/fuzz-corpus/${name#fuzz_}"
  work="build-fuzz/work/$name"
  rm -rf "$work" && mkdir -p "$work/corpus" "$work/artifacts"
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work/corpus/"
  echo "-- $name"
  memory_limits="-rss_limit_mb=2048"
  # The preview's reader bounds the memory of any one header read (224 MiB in one allocation, its
  # budget's 112 MiB of growth between blocks): a read past that bound trips these.
  if [ "$name" = fuzz_preview_listing ]; then memory_limits="-rss_limit_mb=1024 -malloc_limit_mb=256"; fi
  "$target" -max_total_time="$fuzz_seconds" -timeout=10 $memory_limits -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" 2>"$work/log" || { tail -50 "$work/log"; exit 1; }
  grep -E '^stat::number_of_executed_units' "$work/log" || true
done

echo "== sanitizer build (address, undefined)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOMBRIX_SANITIZE=ON -DOMBRIX_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

#!/usr/bin/env bash
# Runs every libFuzzer target for the given number of seconds, all at once in
# the background, each from its seed corpus in bench/fuzz/corpus/<target>/.
#   bench/fuzz.sh SECONDS [TARGET...]
# Builds into build-fuzz (clang). What a run finds lands in
# build-fuzz/fuzz-out/<target>/ (crash-*, timeout-*, leak-* files), the grown
# corpus in build-fuzz/fuzz-out/<target>/corpus, the log in .../log.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: bench/fuzz.sh SECONDS [TARGET...]}
shift
build=${FUZZ_BUILD_DIR:-build-fuzz}
mkdir -p "$build"
build=$(cd "$build" && pwd)  # absolute: the file targets work in a directory of their own
CC=clang CXX=clang++ cmake -S . -B "$build" -DQUORVEL_FUZZ=ON -DQUORVEL_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in bench/fuzz/*_fuzz.cpp; do
    name=$(basename "$source" _fuzz.cpp)
    targets+=("$name")
  done
fi
built=()
for name in "${targets[@]}"; do
  if cmake --build "$build" -j8 --target "${name}_fuzz" >/dev/null 2>&1; then built+=("$name"); else echo "skip $name (not buildable yet)"; fi
done

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
pids=()
for name in "${built[@]}"; do
  out="$build/fuzz-out/$name"
  mkdir -p "$out/corpus"
  cp -n bench/fuzz/corpus/"$name"/* "$out/corpus/" 2>/dev/null || true
  cp -n bench/fuzz/regressions/"$name"/* "$out/corpus/" 2>/dev/null || true
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$out/")
  [ -f bench/fuzz/"$name".dict ] && options+=(-dict="$PWD/bench/fuzz/$name.dict")
  [ -f bench/fuzz/"$name".options ] && read -ra extra < bench/fuzz/"$name".options && options+=("${extra[@]}")
  echo "fuzzing $name for ${seconds}s"
  "$build/bench/fuzz/${name}_fuzz" "${options[@]}" "$out/corpus" >"$out/log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  name=${built[$i]}
  if wait "${pids[$i]}"; then result=clean; else result=FOUND; status=1; fi
  stats=$(grep -E '^stat::number_of_executed_units' "$build/fuzz-out/$name/log" | awk "{print \$2}" || true)
  cov=$(grep -oE 'cov: [0-9]+' "$build/fuzz-out/$name/log" | tail -1 || true)
  echo "$name: $result, ${stats:-?} runs, $cov"
done
exit $status

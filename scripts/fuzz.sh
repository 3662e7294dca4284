#!/bin/sh
# Builds the libFuzzer targets with clang in a build directory of their own and
# runs each of them for a given time on the seed corpus made from the test
# fixtures.
#
#   sh scripts/fuzz.sh               # 60 s per target
#   sh scripts/fuzz.sh 600           # 10 minutes per target
#   sh scripts/fuzz.sh 120 fuzz_reduce
#   QUREL_FUZZ_DIR=/tmp/fz sh scripts/fuzz.sh
#
# Targets: fuzz_netlist_files (parser and exchange-file reader) and
# fuzz_reduce (the whole reduction of a small netlist). The corpus grows in
# <build>/fuzz/corpus/<target>; whatever a target finds is written to
# <build>/fuzz/artifacts/<target>-crash-... (or -timeout-, -oom-, -leak-),
# and the script then exits with status 1. Reproduce a finding with
#   <build>/fuzz/<target> <artifact>
set -eu
cd "$(dirname "$0")/.."
root="$(pwd)"

seconds="${1:-60}"
if [ "$#" -gt 0 ]; then shift; fi
targets="${*:-fuzz_netlist_files fuzz_reduce}"
build_dir="${QUREL_FUZZ_DIR:-build-fuzzers}"
jobs="${QUREL_JOBS:-$(nproc)}"

sh scripts/setup.sh

# clang and its runtime (libFuzzer, the sanitizers): installed only when missing.
missing=""
for p in clang libclang-rt-14-dev; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
if [ -n "$missing" ]; then
  echo "** installing:$missing"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
  -DQUREL_FUZZ=ON -DQUREL_BUILD_TESTS=OFF
cmake --build "$build_dir" -j "$jobs" --target fuzz_netlist_files fuzz_reduce fuzz_seed_corpus

fuzz_dir="$root/$build_dir/fuzz"
case "$build_dir" in /*) fuzz_dir="$build_dir/fuzz" ;; esac
mkdir -p "$fuzz_dir/artifacts"

# The sanitizers stop at their first report; leaks count as findings.
ASAN_OPTIONS="detect_leaks=1"
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export ASAN_OPTIONS UBSAN_OPTIONS

status=0
for target in $targets; do
  case "$target" in
    fuzz_reduce) max_len=4096 ;;
    *) max_len=8192 ;;
  esac
  echo "** fuzzing $target for $seconds s"
  if ! "$fuzz_dir/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -max_len="$max_len" -print_final_stats=1 \
      -artifact_prefix="$fuzz_dir/artifacts/$target-" "$fuzz_dir/corpus/$target" \
      2> "$fuzz_dir/$target.log"; then
    status=1
    echo "** $target found a problem; see $fuzz_dir/$target.log and $fuzz_dir/artifacts/"
  fi
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done [0-9]+ runs)' "$fuzz_dir/$target.log" || true
done
exit $status

#!/bin/sh
# Builds the whole project with the address and undefined-behaviour sanitizers
# (-DQUREL_SANITIZE=ON) in a build directory of its own and runs the whole test
# suite there. Any sanitizer report fails the test that triggered it: undefined
# behaviour halts the process instead of printing and going on.
#
#   sh scripts/sanitize.sh            # build directory ./build-sanitize
#   QUREL_SANITIZE_DIR=/tmp/san sh scripts/sanitize.sh
#   QUREL_JOBS=2 sh scripts/sanitize.sh
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh

build_dir="${QUREL_SANITIZE_DIR:-build-sanitize}"
jobs="${QUREL_JOBS:-$(nproc)}"

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DQUREL_SANITIZE=ON
cmake --build "$build_dir" -j "$jobs"

# halt_on_error: UBSan's checks recover by default, which would let a test
# pass after a report. exitcode: a report ends the process with 86, a status
# that no test expects (the tool's own are 0, 1 and 255), so a test that
# checks for status 1 cannot pass on a sanitizer report. The processes that
# the tests start (qurel_cmd) inherit these settings.
ASAN_OPTIONS="detect_leaks=1:exitcode=86:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
UBSAN_OPTIONS="halt_on_error=1:exitcode=86:print_stacktrace=1"
export ASAN_OPTIONS UBSAN_OPTIONS
# OpenBLAS 0.3.21's optimised complex matrix-vector kernels (zgemv_n for
# Sandybridge, Haswell, Zen, SkylakeX) read up to 32 bytes outside the arrays
# they are given (valgrind shows it on any complex SVD of order 3 and up);
# under the sanitizers' heap layout such a read can land on an unmapped page
# and stop the process. The generic kernels read nothing outside: the
# sanitizers then judge the tool's own code.
OPENBLAS_CORETYPE=Nehalem
export OPENBLAS_CORETYPE

cd "$build_dir"
ctest --output-on-failure -j "$jobs"

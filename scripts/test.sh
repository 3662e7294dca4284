#!/bin/sh
# Sets up the machine, builds the project and runs the whole test suite.
set -eu
cd "$(dirname "$0")/.."
sh scripts/build.sh
cd build
ctest --output-on-failure -j "$(nproc)"

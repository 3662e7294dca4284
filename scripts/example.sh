#!/bin/sh
# Sets up the machine, builds the tool and reduces the shipped example netlist,
# then shows the reduced netlist.
set -eu
cd "$(dirname "$0")/.."
sh scripts/build.sh
./build/app/qurel_cmd -i examples/rc_line.sp -q 2 -o build/rc_line_r.sp
echo "---- build/rc_line_r.sp ----"
cat build/rc_line_r.sp

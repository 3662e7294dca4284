#!/bin/sh
# Installs the packages that building and testing need, on a Debian machine.
# Runs apt only when something is missing, so a second run costs nothing.
set -eu

# libopenblas0-serial takes over libblas.so.3 and liblapack.so.3 (Debian's
# alternatives): the sparse LU's dense kernels and the dense factorisations run
# on an optimised BLAS instead of the reference one. The serial build keeps the
# tool single-threaded, so parallel test runs do not oversubscribe the cores.
packages="cmake g++ make pkg-config libitpp-dev libsuitesparse-dev liblapack-dev libblas-dev libopenblas0-serial libgtest-dev ngspice"

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -z "$missing" ]; then
  exit 0
fi

echo "** installing:$missing"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing

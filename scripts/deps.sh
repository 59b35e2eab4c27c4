#!/usr/bin/env bash
# Installs what VEXDRAL needs on Debian 12.
#
#   deps.sh run    what building and running the program needs
#   deps.sh test   that and what the tests, benchmarks, fuzz targets and the
#                  package checks need (the default)
set -euo pipefail

set_name=${1:-test}

# Building and running: the compiler and CMake, SDL2 and libpng, the font
# packages the build converts, and POV-Ray, which the program starts.
run_packages=(
  build-essential cmake pkg-config gzip
  libsdl2-dev libpng-dev
  console-setup-linux hershey-fonts-data
  povray povray-includes
)

# Testing: GoogleTest and Google Benchmark, the window tests' X server and
# tools, the manual page viewer, the package tools and checkers, clang for
# the libFuzzer build of the fuzz targets, and munge and Slurm for the local
# cluster the cluster tests and benchmark start.
test_packages=(
  googletest libgtest-dev libbenchmark-dev
  xvfb xauth xdotool x11-xkb-utils x11-apps x11-utils openbox
  man-db dpkg-dev
  lintian appstream desktop-file-utils
  clang libclang-rt-dev
  munge slurmctld slurmd slurm-client
)

case $set_name in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: deps.sh [run|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

#!/usr/bin/env bash
# Installs what VEXDRAL needs to build, run and test on Debian 12.
set -euo pipefail

packages=(
  build-essential cmake pkg-config gzip
  libsdl2-dev libpng-dev
  console-setup-linux hershey-fonts-data
  googletest libgtest-dev libbenchmark-dev
  xvfb xauth xdotool x11-xkb-utils x11-apps x11-utils openbox
  povray povray-includes
  man-db dpkg-dev
  clang libclang-rt-dev
)

# Tests only: the local Slurm cluster the cluster tests start (munge, the
# controller, the node daemon and the client tools).
packages+=(munge slurmctld slurmd slurm-client)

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

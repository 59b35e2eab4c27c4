#!/usr/bin/env bash
# Sets up, builds and runs every test of VEXDRAL.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" test
"$top/scripts/build.sh" -DVEXDRAL_TESTS=ON -DVEXDRAL_BENCH=ON
cd "${BUILD_DIR:-$top/build}"
ctest --output-on-failure -j"$(nproc)"

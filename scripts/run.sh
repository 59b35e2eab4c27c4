#!/usr/bin/env bash
# Sets up, builds and starts VEXDRAL. Arguments go to vexdral (see vexdral --help).
# Only what the program needs is installed and built: no tests, benchmarks or
# fuzz targets (scripts/test.sh builds those).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" run
"$top/scripts/build.sh" -DVEXDRAL_TESTS=OFF -DVEXDRAL_BENCH=OFF
exec "${BUILD_DIR:-$top/build}/vexdral" "$@"

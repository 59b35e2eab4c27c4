#!/usr/bin/env bash
# Sets up, builds and starts VEXDRAL. Arguments go to vexdral (see vexdral --help).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh"
exec "${BUILD_DIR:-$top/build}/vexdral" "$@"

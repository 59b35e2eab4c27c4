#!/usr/bin/env bash
# Sets up, builds and runs every test of VEXDRAL.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" test
"$top/scripts/build.sh" -DVEXDRAL_TESTS=ON -DVEXDRAL_BENCH=ON
(cd "${BUILD_DIR:-$top/build}" && ctest --output-on-failure -j"$(nproc)")
# The tests again, built by clang with AddressSanitizer and
# UndefinedBehaviorSanitizer (the `sanitize` preset, build-sanitize/). The
# package, the local cluster and the real window were tested above; the
# sanitizers look at the program's own code.
if [ "${VEXDRAL_SANITIZE_TESTS:-1}" != 0 ]; then
  cd "$top"
  cmake --preset sanitize >/dev/null
  cmake --build --preset sanitize -j"$(nproc)"
  ctest --preset sanitize -j"$(nproc)" -E '^(Package|ClusterTest|ClusterHome|OneTaskANode|UnsharedOutputTest|RealWindow)\.'
fi

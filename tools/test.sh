#!/usr/bin/env bash
# Builds everything and runs every test under Wine. Installs what is missing
# first (Debian 12, as root or with sudo). Extra arguments go to ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZORV_BUILD:-$root/build}

"$root/tools/deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw32.cmake" >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
# The run's sessions name their own prefixes, architectures and drivers
# (tests/CMakeLists.txt): those of the shell, set for trying by hand, must
# not steer the tests into a prefix of the user's.
unset ZORV_PREFIX ZORV_WINEARCH ZORV_GRAPHICS ZORV_WINVER
# The tests of one Wine session run one after the other, those of different
# sessions side by side (tests/CMakeLists.txt). Most of their time is spent
# waiting on the programs under test, not on a core: ZORV_TEST_JOBS tests at
# a time (-j on the command line counts instead).
ctest --output-on-failure -j"${ZORV_TEST_JOBS:-4}" "$@"

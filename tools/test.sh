#!/usr/bin/env bash
# From nothing to every test run:
#   1. set-up (tools/setup.sh) and the Linux build (build/);
#   2. every Linux suite: unit, headless frame and end-to-end tests (these start their own Xvfb);
#   3. the Linux package: build/orbe_VERSION_amd64.deb built, checked with lintian, installed with
#      apt, its program started under Xvfb and the package removed again (tools/deb.sh);
#   4. the unit and headless suites again under AddressSanitizer + UndefinedBehaviorSanitizer
#      (build-asan/);
#   5. the Windows build (build-windows/orbe.exe) and its suites under Wine (tools/windows.sh).
# Set ORBE_SKIP_WINDOWS=1, ORBE_SKIP_SANITIZERS=1 or ORBE_SKIP_DEB=1 to leave a stage out while
# developing.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"

bash tools/setup.sh
bash tools/build.sh

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

# Suites that need an X display get a private Xvfb when none is given.
xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  tmp_fd_file=$(mktemp)
  Xvfb -displayfd 9 -screen 0 1600x1000x24 -nolisten tcp 9>"$tmp_fd_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do [ -s "$tmp_fd_file" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n1 "$tmp_fd_file")"
  rm -f "$tmp_fd_file"
fi

echo "==> Testes Linux"
ctest --test-dir build --output-on-failure -j "$jobs"

if [ "${ORBE_SKIP_DEB:-0}" != 1 ]; then
  echo "==> Pacote Linux (.deb)"
  bash tools/deb.sh
fi

if [ "${ORBE_SKIP_SANITIZERS:-0}" != 1 ]; then
  echo "==> Testes com AddressSanitizer e UndefinedBehaviorSanitizer"
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORBE_SANITIZE=ON -DORBE_BUILD_BENCH=OFF >/dev/null
  cmake --build build-asan
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE e2e
fi

if [ "${ORBE_SKIP_WINDOWS:-0}" != 1 ]; then
  echo "==> Build Windows e testes sob Wine"
  bash tools/windows.sh
fi

#!/usr/bin/env bash
# The Windows x86-64 build, cross-compiled with MinGW-w64 into build-windows/ (orbe.exe and the
# test programs), and its test suites run under Wine.
#
#   tools/windows.sh              build everything, run every Windows suite through CTest
#   tools/windows.sh <target>...  build only these test targets and run them (e.g. platform_tests)
#
# Wine runs with a prefix of its own inside build-windows/, quiet (WINEDEBUG=-all), with one
# persistent server for the whole run (`wineserver -p`, or every program waits seconds for a
# server to start) that is stopped at the end (`wineserver -k`); every wine call runs under
# `timeout`. The suites that open windows (the file dialog) get a private Xvfb when no display is
# given. Exits non-zero when the build or a test fails.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
build="$here/build-windows"

export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
export WINEARCH=win64
# No Mono or Gecko: nothing of ours needs them, and their installers would ask on screen.
export WINEDLLOVERRIDES="mscoree,mshtml="

xvfb_pid=""
cleanup() {
  timeout 30 wineserver -k >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT
# Stopped from outside (or its output closed): still stop the server and the display on the way out.
trap 'exit 130' INT TERM HUP PIPE

if [ -z "${DISPLAY:-}" ]; then
  fd_file=$(mktemp)
  Xvfb -displayfd 9 -screen 0 1280x800x24 -nolisten tcp 9>"$fd_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do [ -s "$fd_file" ] && break; sleep 0.1; done
  if [ ! -s "$fd_file" ]; then
    echo "ERRO: o Xvfb não iniciou." >&2
    exit 1
  fi
  export DISPLAY=":$(head -n1 "$fd_file")"
  rm -f "$fd_file"
fi

echo "==> Configurando build-windows (MinGW-w64)"
configure_log=$(mktemp)
if ! cmake -S "$here" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-mingw64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORBE_BUILD_BENCH=OFF >"$configure_log" 2>&1; then
  cat "$configure_log" >&2
  rm -f "$configure_log"
  exit 1
fi
rm -f "$configure_log"

# The server first: building already runs the test programs once (to list their tests).
mkdir -p "$WINEPREFIX"
timeout 60 wineserver -p
# The first program a new server runs also starts Wine's own background processes, which keep the
# standard output they were given open for as long as the server lives; run that first program
# here, with its output thrown away, or the first test listing would wait for them until its
# time runs out.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "==> Criando o prefixo do Wine"
  timeout 300 wine wineboot --init </dev/null >/dev/null 2>&1
else
  timeout 120 wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1
fi

started=$(date +%s%N)
if [ $# -gt 0 ]; then
  echo "==> Compilando: $*"
  cmake --build "$build" --target "$@"
  status=0
  for target in "$@"; do
    exe=$(find "$build/tests" -name "$target.exe" -print -quit)
    if [ -z "$exe" ]; then
      echo "ERRO: $target.exe não foi gerado." >&2
      exit 1
    fi
    echo "==> $target sob Wine"
    (cd "$(dirname "$exe")" && timeout 900 wine "$exe") || status=1
  done
else
  echo "==> Compilando tudo (orbe.exe e os testes)"
  cmake --build "$build"
  echo "==> Testes sob Wine"
  status=0
  ctest --test-dir "$build" --output-on-failure --timeout 300 || status=1
fi
finished=$(date +%s%N)
echo "==> Build e testes sob Wine: $(( (finished - started) / 1000000 )) ms"
exit $status

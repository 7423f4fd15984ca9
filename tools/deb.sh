#!/usr/bin/env bash
# The Linux package: builds build/orbe_VERSION_amd64.deb with CPack (after tools/build.sh), checks
# it with lintian (errors and warnings fail; the tags the package overrides are explained in
# packaging/linux/lintian-overrides), then installs it with apt, which brings in its dependencies,
# starts the installed program from its menu entry under a private Xvfb with a private home
# (tests/packaging/installed_program.py), and removes the package and everything apt installed
# with it again.
# Installing needs root or sudo without a password; without them that part is skipped.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"

started=$(date +%s%N)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
deb="$here/build/orbe_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
log=$(mktemp)
if ! cmake --build build --target package >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"
if [ ! -f "$deb" ]; then
  echo "ERRO: o CPack não gerou $deb." >&2
  exit 1
fi
echo "==> $(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"

echo "==> lintian"
lintian --display-info --pedantic --fail-on error,warning "$deb" 2> >(grep -v 'running with root privileges' >&2)

if [ "$(id -u)" = 0 ]; then
  as_root=()
elif sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  echo "==> Instalação do pacote pulada: é preciso ser root ou ter sudo sem senha."
  exit 0
fi
if dpkg-query -W -f='${db:Status-Abbrev}' orbe 2>/dev/null | grep -q '^ii'; then
  echo "==> Instalação do pacote pulada: o orbe já está instalado nesta máquina e não será substituído."
  exit 0
fi

apt_get() {
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=600 "$@"
}
is_installed() { dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null | grep -q '^ii'; }

# Other developers may install packages on this machine at the same time, so what is removed
# again is exactly what this installation brought (apt's "previously unselected" packages), and
# only when removing them takes nothing else with it.
install_log=$(mktemp)
added=""
remove_again() {
  local purge=() p
  for p in $added; do
    if [ "$p" = orbe ] || { is_installed "$p" && apt-mark showauto "$p" | grep -qx "$p"; }; then
      purge+=("$p")
    fi
  done
  [ ${#purge[@]} -gt 0 ] || purge=(orbe)
  local plan others
  plan=$(apt-get -s purge "${purge[@]}" 2>/dev/null | awk '$1 == "Purg" || $1 == "Remv" {print $2}')
  others=$(printf '%s\n' "$plan" | grep -vxF -f <(printf '%s\n' "${purge[@]}" | sed 's/:amd64$//') || true)
  if [ -n "$others" ]; then
    echo "==> Removendo só o orbe: remover o que veio com ele levaria também $(echo $others)"
    purge=(orbe)
  fi
  echo "==> Removendo: ${purge[*]}"
  apt_get purge "${purge[@]}" >/dev/null
  rm -f "$install_log"
  if is_installed orbe || [ -e /usr/bin/orbe ] || [ -e /usr/share/applications/orbe.desktop ]; then
    echo "ERRO: a remoção do pacote deixou o orbe instalado ou arquivos dele." >&2
    return 1
  fi
}
trap 'remove_again' EXIT

echo "==> apt-get install $(basename "$deb")"
if ! apt_get install "$deb" >"$install_log" 2>&1; then
  cat "$install_log" >&2
  exit 1
fi
added=$(tr '\r' '\n' <"$install_log" | sed -n 's/^Selecting previously unselected package \(.*\)\.$/\1/p' | tr '\n' ' ')
echo "==> Instalados: $added"
/usr/bin/python3 tests/packaging/installed_program.py

trap - EXIT
remove_again
finished=$(date +%s%N)
echo "==> Pacote .deb: gerado, verificado, instalado, executado e removido em $(( (finished - started) / 1000000 )) ms"

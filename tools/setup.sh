#!/usr/bin/env bash
# Prepares a Debian 12 machine to build and test Orbe:
#  1. installs the Debian packages the build, the program and the tests use (sudo when not root);
#  2. fetches the Debian source packages we compile ourselves (Dear ImGui 1.92.x, and GLFW 3.4,
#     GNU FriBidi and FreeType for the Windows build) into third_party/, without touching the
#     machine's apt configuration.
# Safe to run again: each step is skipped when its result is already there.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
third="$here/third_party"

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates dpkg-dev xz-utils
  clang libclang-rt-14-dev clang-format
  libglfw3-dev libxrandr-dev libx11-dev libgl-dev libgl1-mesa-dri libstb-dev libsodium-dev
  libgtest-dev googletest libfribidi-dev libfreetype-dev
  fonts-dejavu-core fonts-symbola fonts-noto-color-emoji unicode-data
  curl mpv zenity
  desktop-file-utils appstream lintian man-db
  xvfb xdotool imagemagick x11-utils x11-xserver-utils ffmpeg python3
  tesseract-ocr tesseract-ocr-ara
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 zip
)

# Installed with their recommended packages: Wine's X11 driver, for one, loads the X and Mesa
# libraries it recommends at run time.
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "==> Instalando pacotes: ${missing[*]}"
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
fi

# ---- Debian source packages -------------------------------------------------------------
# The mirror is the one this machine already uses for Debian; no host is named here.
mirror=""
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -r "$f" ] || continue
  while read -r uri; do
    case "$uri" in
      *security*) ;;
      http://*/debian|https://*/debian|http://*/debian/|https://*/debian/) mirror=${uri%/}; break ;;
    esac
  done < <(grep -hoE '(https?://[^ ]+)' "$f" | grep -v '^#')
  [ -n "$mirror" ] && break
done
if [ -z "$mirror" ]; then
  echo "ERRO: não encontrei um espelho Debian na configuração do apt (/etc/apt/sources.list*)." >&2
  exit 1
fi

apt_dir="$third/.apt"
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/none"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
          -o "Dir::State::status=/var/lib/dpkg/status" -o "APT::Sandbox::User=root")

# The Dear ImGui release the program is written against, exactly: src/ui/imgui_access.cpp reads its
# internals and checks IMGUI_VERSION_NUM at build time.
imgui_version='^1\.92\.2b\+ds-1$'
glfw_version='^3\.4(-|\+|$)'
fribidi_version='^1\.0\.'
freetype_version='^2\.1[3-9]\.'

# Whether the unpacked source in a folder is a version the pattern accepts.
fetched_matches() {  # target folder name, version-pattern (grep -E)
  [ -f "$third/$1/.fetched" ] && awk '{print $2}' "$third/$1/.fetched" | grep -Eq "$2"
}

# Unpacks a "3.0 (quilt)" source package from its upstream and debian tarballs, as dpkg-source
# would: the upstream tree, debian/ on top, then the patches of debian/patches/series in order.
unpack_without_dsc() {  # work folder holding the tarballs
  local work=$1
  mkdir -p "$work/unpacked"
  tar -xf "$(compgen -G "$work/*.orig.tar.*" | head -n 1)" -C "$work/unpacked" --strip-components=1
  local debian_tar
  debian_tar=$(compgen -G "$work/*.debian.tar.*" | head -n 1 || true)
  [ -n "$debian_tar" ] || return 0
  tar -xf "$debian_tar" -C "$work/unpacked"
  local series="$work/unpacked/debian/patches/series"
  [ -f "$series" ] || return 0
  while read -r patch _; do
    case "$patch" in ''|'#'*) continue ;; esac
    patch -s -p1 -d "$work/unpacked" < "$work/unpacked/debian/patches/$patch"
  done < "$series"
}

fetch_source() {  # package, version-pattern (grep -E), target folder name
  local pkg=$1 pattern=$2 target=$3
  if fetched_matches "$target" "$pattern"; then return 0; fi
  # The newest matching version first; an index can name a version the mirror no longer
  # holds, so an older one is tried when a download fails.
  local versions version="" work="$apt_dir/src-$pkg"
  versions=$(apt-cache "${apt_opts[@]}" showsrc "$pkg" 2>/dev/null | awk '/^Version:/ {print $2}' \
             | grep -E "$pattern" | sort -V -r -u || true)
  rm -rf "$third/$target"
  for candidate in $versions; do
    echo "==> Baixando o pacote-fonte $pkg $candidate"
    rm -rf "$work"
    mkdir -p "$work"
    (cd "$work" && apt-get "${apt_opts[@]}" source --download-only "$pkg=$candidate" >/dev/null 2>&1) || true
    # apt checks every file it fetched against the index's hashes. Some mirrors serve the
    # tarballs but not the .dsc; the package is then unpacked from them directly.
    if compgen -G "$work/*.dsc" >/dev/null || compgen -G "$work/*.orig.tar.*" >/dev/null; then
      version=$candidate
      break
    fi
  done
  if [ -z "$version" ]; then
    echo "ERRO: o pacote-fonte Debian '$pkg' com versão $pattern não foi encontrado em $mirror." >&2
    exit 1
  fi
  if compgen -G "$work/*.dsc" >/dev/null; then
    (cd "$work" && dpkg-source --no-check -x ./*.dsc unpacked >/dev/null)
  else
    unpack_without_dsc "$work"
  fi
  mv "$work/unpacked" "$third/$target"
  rm -rf "$work"
  echo "$pkg $version" > "$third/$target/.fetched"
}

if ! fetched_matches imgui "$imgui_version" || ! fetched_matches glfw "$glfw_version" \
   || ! fetched_matches fribidi "$fribidi_version" || ! fetched_matches freetype "$freetype_version"; then
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/none"
  cat > "$apt_dir/sources.list" <<EOT
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror testing main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror sid main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror stable main
EOT
  apt-get "${apt_opts[@]}" update -q >/dev/null
  fetch_source imgui "$imgui_version" imgui
  fetch_source glfw3 "$glfw_version" glfw
  fetch_source fribidi "$fribidi_version" fribidi
  fetch_source freetype "$freetype_version" freetype
fi

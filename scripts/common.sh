# Shared by the set-up scripts: installs missing Debian packages and builds.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${CORVANE_BUILD:-$ROOT/build}

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# Installs only what is missing, so a second run touches no package.
install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  fi
}

BUILD_PACKAGES=(build-essential cmake pkg-config qt6-base-dev qt6-base-dev-tools libqt6printsupport6
  qt6-qpa-plugins qt6-svg-dev libsqlcipher-dev sqlcipher libfreexl-dev libgsf-1-dev libquazip1-qt6-dev libjpeg-dev
  libx11-dev libqpdf-dev libcups2-dev libpq-dev libssl-dev
  fonts-noto-cjk fonts-arphic-uming fonts-dejavu-core qt6-translations-l10n xdg-user-dirs xdg-utils file)
TEST_PACKAGES=(cups cups-client cups-bsd printer-driver-cups-pdf poppler-utils xvfb x11-utils python3-xlrd
  openbox xdotool   # a real window manager for activation and framing tests
  postgresql locales   # the test server for the book shared by several stations, and its Chinese order
  clang libclang-rt-14-dev llvm-14   # libFuzzer, the sanitizers' runtime, llvm-symbolizer
  clang-format-14   # the code's style, checked (scripts/format.sh)
  lintian desktop-file-utils appstream)   # the package checks

# A test makes a server database that sorts text as a Chinese shop's would: the locale must exist
# before the test server starts.
ensure_chinese_locale() {
  locale -a | grep -qix 'zh_CN\.utf-\?8' || as_root localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
}

build() {
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$BUILD" -j"$(nproc)"
}

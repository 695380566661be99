#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the programs need.
# Idempotent: apt-get runs only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  clang-tidy  # make lint: the naming rule
  libgl-dev libegl-dev libopengl-dev libgl1-mesa-dri libegl-mesa0 libglx-mesa0
  libx11-dev libxext-dev libxrandr-dev xvfb xauth xdotool x11-utils
  libfreetype-dev fonts-liberation
  libcairo2-dev  # the Cairo peer benchmark only
  libpng-dev  # reference pictures of the text tests
  libspng-dev libwebp-dev  # the frame encoder of the served panel (PNG), and WebP for its benchmark
  libzip-dev libpugixml-dev  # FMU archives and their model descriptions
  libboost-dev  # Boost.Beast over Asio (header-only): the web server of the live panel
  zlib1g-dev  # the CRC-32 of harrowSim's state files
  twm xfonts-base xfonts-75dpi  # a reparenting window manager for the placement tests
  chromium chromium-driver python3-selenium python3-pytest  # the served page, tested in a real browser
  python3-distributed python3-dask python3-pil  # harrowCampaign: scenarios on a Dask cluster, pictures compared
  binutils python3
  lintian help2man man-db dpkg-dev file  # make package: manual pages, dpkg-shlibdeps, the package checked
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

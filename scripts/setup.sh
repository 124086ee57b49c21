#!/usr/bin/env bash
# Installs every package that building, running and testing qorvel needs on a
# fresh Debian 12 machine. The text font's bold face comes from fonts-noto-cjk
# (IPAGothic, made bold by the renderer, stands in without it); SDL's message
# boxes on X draw with the server's core fonts, which xfonts-base brings to
# Xvfb. evilwm is the window manager of the full-screen test.
set -euo pipefail
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake pkg-config git ca-certificates \
  libgtest-dev libgmock-dev googletest libbenchmark-dev \
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev libfontconfig-dev libx11-dev \
  zlib1g-dev \
  fonts-ipafont-gothic fonts-noto-cjk fontconfig \
  xvfb xfonts-base xauth xdotool x11-utils evilwm imagemagick sox libsox-fmt-all lame lua5.4 \
  clang libclang-rt-14-dev valgrind \
  > /dev/null

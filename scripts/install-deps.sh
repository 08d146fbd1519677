#!/usr/bin/env bash
# Installs everything the build, the tests and the benchmarks need (Debian).
# The DAW ('ardour') is for the tests that load the bundles in it (tests/daw):
# its headless interpreter, Dummy audio backend and VST3 scanner all come with
# the package itself, so no recommended package is needed. The LV2 checks
# (tests/lv2) use the schema validator (lv2-dev with sordi's sord_validate),
# the headless LV2 host 'jalv' and the JACK server with its example clients
# (jackd2), and the offline LV2 file processor 'lv2file'. The tests that click and type through the X server (tests/xinput)
# use xdotool, a small window manager (openbox) as users have one, and the
# library that lets the Qt build of jalv embed a plug-in window.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
    build-essential cmake ninja-build pkg-config ccache git patch \
    juce-modules-source \
    libgtest-dev libgmock-dev googletest libbenchmark-dev \
    libasound2-dev libjack-jackd2-dev ladspa-sdk lv2-dev \
    libfreetype-dev libfontconfig1-dev libcurl4-openssl-dev \
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev libxtst-dev libgl-dev \
    libgtk-3-dev libwebkit2gtk-4.0-dev \
    libpng-dev zlib1g-dev libexpat1-dev libflac-dev libvorbis-dev libogg-dev \
    xvfb xauth x11-utils fonts-dejavu-core sox clang-format \
    sordi jalv jackd2 lv2file xdotool openbox libqt5x11extras5 \
    ardour >/dev/null

#!/bin/sh
# Makes the README's pictures again, docs/screenshots/<program>.png, from the
# real programs in private Xvfb servers, each after a short scripted use.
# Program names as arguments remake only those (e.g. tools/screenshots.sh
# overlap_box).
set -e
cd "$(dirname "$0")/.."
tools/deps.sh g++ make cmake pkg-config liballegro4-dev \
   googletest libgtest-dev libgmock-dev \
   xvfb x11-utils libx11-dev libxtst-dev zlib1g-dev
cmake -S . -B build/screenshots -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/screenshots -j"$(nproc)" --target screenshots
mkdir -p docs/screenshots
build/screenshots/tests/screenshots/screenshots docs/screenshots "$@"

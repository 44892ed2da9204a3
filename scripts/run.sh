#!/usr/bin/env bash
# Installs what is missing, builds Ombrix and shows the preview of an archive:
#   scripts/run.sh ARCHIVE
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ]; then
  echo "usage: scripts/run.sh ARCHIVE" >&2
  exit 2
fi
archive=$(realpath "$1")
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target QuickLookHost OmbrixQuickLook
exec build/QuickLookHost/QuickLookHost "$archive"

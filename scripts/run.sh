#!/usr/bin/env bash
# Installs what is missing, builds Ombrix and starts it, optionally with archives to open:
#   scripts/run.sh [ARCHIVE...]
#   scripts/run.sh --preview ARCHIVE    the preview plug-in's view of one archive, in its host
# When Ombrix already runs, the archives open in that window instead.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(Ombrix)
program=build/Ombrix/OmbrixApp/Ombrix
if [ "${1:-}" = "--preview" ]; then
  [ $# -eq 2 ] || { echo "usage: scripts/run.sh --preview ARCHIVE" >&2; exit 2; }
  targets=(QuickLookHost OmbrixQuickLook)
  program=build/QuickLookHost/QuickLookHost
  shift
fi
files=()
for file in "$@"; do
  files+=("$(realpath -- "$file")")
done

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target "${targets[@]}"
exec "$program" ${files[@]+"${files[@]}"}

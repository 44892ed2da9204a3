#!/usr/bin/env bash
# Installs what is missing, builds Ombrix and starts it, optionally with archives to open:
#   scripts/run.sh [ARCHIVE...]
#   scripts/run.sh --preview ARCHIVE    the preview plug-in's view of one archive, in its host
# When Ombrix already runs, the archives open in that window instead.
set -euo pipefail

targets=(Ombrix)
program=build/Ombrix/OmbrixApp/Ombrix
if [ "${1:-}" = "--preview" ]; then
  [ $# -eq 2 ] || { echo "usage: scripts/run.sh --preview ARCHIVE" >&2; exit 2; }
  targets=(QuickLookHost OmbrixQuickLook)
  program=build/QuickLookHost/QuickLookHost
  shift
fi
# The archives are named from the caller's folder, so they are resolved before leaving it; one that is
# not there is passed on all the same, for Ombrix to report.
files=()
for file in "$@"; do
  files+=("$(realpath -m -- "$file")")
done
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target "${targets[@]}"
exec "$program" ${files[@]+"${files[@]}"}

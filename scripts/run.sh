#!/usr/bin/env bash
# Installs what is missing, builds Ombrix and starts it. Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
exec build/Ombrix/OmbrixApp/Ombrix "$@"

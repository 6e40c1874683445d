#!/usr/bin/env bash
# Builds targets in the shared build tree, one build at a time (2 cores: never two at once).
# Usage: scripts/locked-build.sh <target> [<target> ...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZELVORA_BUILD_DIR:-$root/build}"
exec flock /tmp/zelvora-build.lock bash -c '
    build="$1"; root="$2"; shift 2
    # Re-configure each time so newly added source files and targets are picked up.
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    for t in "$@"; do cmake --build "$build" --target "$t" -j2; done
' _ "$build" "$root" "$@"

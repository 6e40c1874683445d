#!/usr/bin/env bash
# Checks the built ZELVORA.clap with clap-info, a CLAP inspector kept beside the repository (in
# ../shared/tools/clap, or $ZELVORA_SHARED_DIR/tools/clap): a tool, not part of the product. Builds
# clap-info once (cached) with its own script, which needs Debian's libjsoncpp-dev, then loads the
# plug-in with it and fails unless it loads, lists every parameter and its audio and note ports, and
# reports no error (clap-info exits 0 and writes nothing on stderr). Run it after the build
# (./scripts/test.sh); .ci/run does.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZELVORA_BUILD_DIR:-$root/build}"
shared="${ZELVORA_SHARED_DIR:-$root/../shared}"
clap="$build/src/ZELVORA_artefacts/Release/CLAP/ZELVORA.clap"
builder="$shared/tools/clap/build-clap-info.sh"

[ -x "$builder" ] || { echo "clap-info-check: no $builder" >&2; exit 1; }
[ -f "$clap" ] || { echo "clap-info-check: no $clap (build first)" >&2; exit 1; }

if ! dpkg-query -W -f='${Status}' libjsoncpp-dev 2>/dev/null | grep -q "install ok installed"; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends libjsoncpp-dev
fi

# Built under the same lock as the project's builds: the machine's cores are shared.
clap_info="$(flock /tmp/zelvora-build.lock "$builder" | tail -n 1)"
[ -x "$clap_info" ] || { echo "clap-info-check: clap-info did not build" >&2; exit 1; }

report="$(mktemp)"
errors="$(mktemp)"
trap 'rm -f "$report" "$errors"' EXIT
if ! "$clap_info" "$clap" > "$report" 2> "$errors" || [ -s "$errors" ]; then
    echo "clap-info-check: clap-info reported an error:" >&2
    cat "$errors" >&2
    exit 1
fi
python3 "$root/scripts/clap-info-check.py" "$report"

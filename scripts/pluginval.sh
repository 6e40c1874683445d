#!/usr/bin/env bash
# Validates the plug-in as DAW makers do: pluginval at strictness 10, RUNS times (default 20) on
# the VST3 and on the LV2, each run with a new random seed. Stops at the first failure and prints
# its log. Too slow for the test suite (about a minute a run); run it before merging host-facing
# changes.
# Usage: scripts/pluginval.sh [RUNS]
# pluginval itself is built once (about 15 minutes) by ../shared/tools/pluginval/build.sh, or
# taken from $PLUGINVAL when set.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-20}"
build="${ZELVORA_BUILD_DIR:-$root/build}"
logs="$build/pluginval"

if [ -n "${PLUGINVAL:-}" ]; then
    pluginval="$PLUGINVAL"
else
    builder="$root/../shared/tools/pluginval/build.sh"
    [ -x "$builder" ] || { echo "pluginval: set PLUGINVAL or provide $builder" >&2; exit 2; }
    pluginval="$(flock /tmp/zelvora-build.lock "$builder")"
fi

"$root/scripts/locked-build.sh" ZELVORA_VST3 ZELVORA_LV2 >/dev/null
artefacts="$build/src/ZELVORA_artefacts/Release"
mkdir -p "$logs"
# pluginval's LV2 host looks in ~/.lv2: give it a home of its own that holds just this build.
home="$logs/home"
mkdir -p "$home/.lv2"
ln -sfn "$artefacts/LV2/ZELVORA.lv2" "$home/.lv2/ZELVORA.lv2"

run_one() {
    local format="$1" run="$2" seed="$3"
    local log="$logs/$format-$run.log"
    local target
    if [ "$format" = vst3 ]; then
        target="$artefacts/VST3/ZELVORA.vst3"
    else
        target="urn:zelvora:zelvora"
    fi
    # The window tests need a display.
    if HOME="$home" xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
        "$pluginval" --strictness-level 10 --random-seed "$seed" --timeout-ms 120000 \
        --validate "$target" > "$log" 2>&1; then
        return 0
    fi
    echo "FAILED: $format run $run (seed $seed), log $log" >&2
    grep -n -E "FAILED|!!!|Error|error|Segmentation|Abort" "$log" | head -n 40 >&2 || true
    tail -n 60 "$log" >&2
    return 1
}

passed=0
for run in $(seq 1 "$runs"); do
    for format in vst3 lv2; do
        seed=$(( (RANDOM << 15) | RANDOM ))
        run_one "$format" "$run" "$seed" || { echo "$passed runs passed before the failure" >&2; exit 1; }
        passed=$((passed + 1))
    done
    echo "run $run of $runs: VST3 and LV2 passed"
done
echo "pluginval: $passed of $((runs * 2)) validations passed (strictness 10)"

#!/usr/bin/env bash
# ZELVORA in Ardour, headless (tools/ardour/README.md): plays the sequencer beside a MIDI region,
# records its MIDI output, lists and loads presets, reads how every choice is shown.
# Usage: tools/ardour/ardour_check.sh [vst3|lv2|both] [RUNS]
# Needs Debian's Ardour 7 (`apt-get install ardour`) and the built plug-in bundles. Prints one line
# per check and exits non-zero when any check of any run fails.
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
which="${1:-both}"
runs="${2:-1}"
case "$which" in
    vst3|lv2) formats=("$which") ;;
    both) formats=(vst3 lv2) ;;
    *) echo "usage: $0 [vst3|lv2|both] [RUNS]" >&2; exit 2 ;;
esac
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "RUNS must be a positive number" >&2; exit 2; }

artefacts="${ZELVORA_ARTEFACTS:-$root/build/src/ZELVORA_artefacts/Release}"
work="${ZELVORA_ARDOUR_DIR:-/tmp/zelvora-ardour-check}"
scanner="${ARDOUR_VST3_SCANNER:-/usr/lib/ardour7/ardour-vst3-scanner}"
# The folder is replaced: accept only a plain absolute path.
if [[ ! "$work" =~ ^/[A-Za-z0-9._/-]+$ || "$work" == *..* || "$work" == / ]]; then
    echo "ZELVORA_ARDOUR_DIR must be a plain absolute path (letters, digits, - _ . /): $work" >&2
    exit 2
fi
command -v ardour7-lua >/dev/null || { echo "ardour7-lua not found: apt-get install ardour" >&2; exit 2; }
for bundle in "$artefacts/VST3/ZELVORA.vst3" "$artefacts/LV2/ZELVORA.lv2"; do
    [[ -d "$bundle" ]] || { echo "no $bundle: build ZELVORA_VST3 and ZELVORA_LV2 first" >&2; exit 2; }
done

failed=0
crashes=0
log="$work.log"
: > "$log"

# One step in an Ardour process of its own; its check lines are shown, the rest is logged.
# Ardour 7.3's headless session sometimes crashes (heap corruption in its export teardown and at
# session close, with or without any plug-in): a step that ends by a signal before it checked
# anything runs again, up to three times, and the crash is counted apart.
step() {
    local out status attempt
    for attempt in 1 2 3; do
        out="$(ardour7-lua "$here/ardour_check.lua" "$@" 2>&1)"
        status=$?
        printf '%s\n' "--- $* (status $status)" "$out" >> "$log"
        if (( status < 128 )) || grep -qE '^\[(vst3|lv2|both)\] .* (ok|FAIL) ' <<< "$out"; then
            break
        fi
        crashes=$((crashes + 1))
        echo "[${2:-all}] Ardour ended step '$1' by signal $((status - 128)) before any check; again"
    done
    grep -E '^\[(vst3|lv2|both)\]' <<< "$out"
    # Ardour's dummy backend warns when a MIDI port's buffer is written out of time order (it sorts
    # the buffer and keeps every event); shown with the step whose checks are shown.
    if [[ "$1" == export || "$1" == record ]]; then
        local late first label
        late="$(grep -c "it's too late for this event" <<< "$out")"
        first="$(grep -m1 -o "too late for this event.*" <<< "$out")"
        label="record: MIDI order"
        [[ "$1" == export ]] && label="from $4: MIDI order"
        printf '[%s] %-26s      %s\n' "$2" "$label" "$late 'too late for this event' warning(s)${first:+ ($first)}"
    fi
    if (( status != 0 )); then
        failed=$((failed + 1))
        if ! grep -q 'FAIL' <<< "$out"; then
            echo "[${2:-all}] step '$1' ended with status $status (see $log)"
        fi
    fi
}

for ((run = 1; run <= runs; ++run)); do
    echo "== run $run of $runs"
    rm -rf "$work"
    mkdir -p "$work/home/.vst3" "$work/lv2" "$work/bundles"
    # Copies, so a build during the run changes nothing under Ardour's feet (its plug-in cache
    # drops a plug-in newer than the cache).
    cp -r "$artefacts/VST3/ZELVORA.vst3" "$work/home/.vst3/"
    cp -r "$artefacts/LV2/ZELVORA.lv2" "$work/bundles/"
    # Ardour takes its scan of a VST3 only when the module is older than the scan, to the whole
    # second: a copy made in the same second as the scan was dropped, and the VST3 not found.
    find "$work/home/.vst3/ZELVORA.vst3" -exec touch -d '1 minute ago' {} +
    # Ardour's own folders (configuration, plug-in cache, presets) stay inside the work folder.
    export HOME="$work/home"
    export LV2_PATH="$work/lv2:$work/bundles"
    LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -f "$work/home/.vst3/ZELVORA.vst3" >> "$log" 2>&1
    uid="$(grep -ho 'uid="[0-9A-Fa-f]\{32\}"' "$HOME"/.cache/ardour7/vst/*.v3i | head -n 1 | cut -d'"' -f2)"
    [[ -n "$uid" ]] || { echo "Ardour's scanner did not index ZELVORA.vst3 (see $log)" >&2; exit 2; }

    step prepare "" "$work" "$uid"
    for format in "${formats[@]}"; do
        step build "$format" "$work"
        step export "$format" "$work" 0
        step export "$format" "$work" 2.5
        step record "$format" "$work"
    done
    step presets "" "$work" "${formats[@]}"
    step reopen "" "$work" "${formats[@]}"
done

echo "== $failed failing step(s) in $runs run(s); Ardour crashed $crashes time(s) before checking and was run again; its output: $log"
(( failed == 0 ))

#!/usr/bin/env bash
# Installs the packages, builds everything, installs the VST3 and LV2 bundles and the CLAP for
# this user and renders a demo WAV offline.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZELVORA_BUILD_DIR:-$root/build}"
artefacts="$build/src/ZELVORA_artefacts/Release"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$(nproc)"

mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.clap"
rm -rf "$HOME/.vst3/ZELVORA.vst3" "$HOME/.lv2/ZELVORA.lv2" "$HOME/.clap/ZELVORA.clap"
cp -r "$artefacts/VST3/ZELVORA.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/ZELVORA.lv2" "$HOME/.lv2/"
cp "$artefacts/CLAP/ZELVORA.clap" "$HOME/.clap/"
echo "installed $HOME/.vst3/ZELVORA.vst3, $HOME/.lv2/ZELVORA.lv2 and $HOME/.clap/ZELVORA.clap"

out="$root/zelvora-demo.wav"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! "$build/tools/render/zelvora-render" --out "$out" --preset "ZelvoraSeq I" --sequence --seconds 12 \
    --midi-out "$root/zelvora-demo.mid" 2>"$log"; then
    cat "$log" >&2
    exit 1
fi
echo "rendered $out (the factory sequence \"ZelvoraSeq I\") and its notes in zelvora-demo.mid"
# The instrument's own health meter on the render: score now and lowest, spikes, heavy limiting, clips.
echo "health meter: $(tr '\r' '\n' <"$log" | grep '^health=' || echo 'no reading')"

#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers) against the
# engine libraries of the shared build tree, then runs each for a bounded time on its seed corpus.
#
# Usage: tests/presets/fuzz/run-fuzzers.sh [seconds per target] [session|preset|fxpreset ...]
# Needs: clang (Debian's clang package) and a built zelvora_core (scripts/locked-build.sh zelvora_core).
# Findings are written to <build>/fuzz/findings/<target>/; the exit status is non-zero if any target
# found a crash, a sanitizer report or a broken invariant.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
build="${ZELVORA_BUILD_DIR:-$root/build}"
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(session preset fxpreset)

out="$build/fuzz"
mkdir -p "$out/obj" "$out/findings"

defines=(-DJUCE_DISPLAY_SPLASH_SCREEN=0 -DJUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 -DJUCE_REPORT_APP_USAGE=0
         -DJUCE_STRICT_REFCOUNTEDPOINTER=1 -DJUCE_USE_CURL=0 -DJUCE_WEB_BROWSER=0 -DJUCE_USE_FLAC=0
         -DJUCE_USE_OGGVORBIS=0 -DJUCE_USE_MP3AUDIOFORMAT=0 -DJUCE_USE_LAME_AUDIO_FORMAT=0
         -DJUCE_VST3_CAN_REPLACE_VST2=0 -DJUCE_SILENCE_XCODE_15_LINKER_WARNING=1 -DLINUX=1 -DNDEBUG=1 -D_NDEBUG=1)
for m in audio_basics audio_devices audio_formats audio_processors audio_utils core data_structures dsp events \
         graphics gui_basics gui_extra; do
    defines+=("-DJUCE_MODULE_AVAILABLE_juce_$m=1")
done
includes=(-I"$root/src" -I"$here" -I/usr/share/juce/modules -I/usr/include/freetype2)
sanitize=(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-sanitize=vptr)
cxx=(clang++ -std=gnu++17 -O1 -g -fPIC "${defines[@]}" "${includes[@]}" "${sanitize[@]}")

# The code under test is compiled here with coverage instrumentation; the rest of the engine and
# JUCE come from the shared build (release, uninstrumented).
sources=("$root"/src/core/*.cpp "$root"/src/sequencer/*.cpp "$root"/src/presets/*.cpp)
engine_libs=("$build/src/libzelvora_voice.a" "$build/src/libzelvora_fxweb.a" "$build/src/libzelvora_master.a"
             "$build/libzelvora_juce.a")
sys_libs=(-lasound -lfreetype -lpng16 -ljpeg -lz -lrt -ldl -lpthread)

if [ "$seconds" = "--build" ]; then
    # Compile what changed, two at a time, then link the targets and the seed writer.
    failed=0
    for src in "${sources[@]}"; do
        obj="$out/obj/$(basename "$(dirname "$src")")_$(basename "${src%.cpp}").o"
        if [ -f "$obj" ] && [ "$obj" -nt "$src" ] && [ -z "$(find "$root/src" -name '*.h' -newer "$obj" | head -n 1)" ]; then
            continue
        fi
        "${cxx[@]}" -fsanitize=fuzzer-no-link -c "$src" -o "$obj" &
        if [ "$(jobs -rp | wc -l)" -ge 2 ]; then wait -n || failed=1; fi
    done
    while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n || failed=1; done
    [ $failed -eq 0 ] || exit 1
    for t in session:FuzzSessionState preset:FuzzPresetFile fxpreset:FuzzFxPresetFile; do
        "${cxx[@]}" -fsanitize=fuzzer "$here/${t#*:}.cpp" "$out"/obj/*.o "${engine_libs[@]}" "${sys_libs[@]}" \
            -o "$out/fuzz-${t%%:*}"
    done
    "${cxx[@]}" "$here/MakeSeeds.cpp" "$out"/obj/*.o "${engine_libs[@]}" "${sys_libs[@]}" -o "$out/make-seeds"
    exit 0
fi

# Compiling shares the machine with everyone else's builds: take the same lock.
flock /tmp/zelvora-build.lock "$0" --build

status=0
for name in "${targets[@]}"; do
    corpus="$out/corpus/$name"
    mkdir -p "$corpus" "$out/findings/$name"
    cp -n "$here/corpus/$name"/* "$corpus"/ 2>/dev/null || true
    echo "== fuzz-$name for ${seconds}s"
    if ! (cd "$out/findings/$name" && "$out/fuzz-$name" -max_total_time="$seconds" -max_len=65536 \
            -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 "$corpus" 2>&1 | tail -n 25); then
        status=1
    fi
    if ls "$out/findings/$name"/crash-* "$out/findings/$name"/leak-* "$out/findings/$name"/timeout-* \
            "$out/findings/$name"/oom-* >/dev/null 2>&1; then
        echo "fuzz-$name: findings in $out/findings/$name"
        status=1
    fi
done
exit $status

#!/usr/bin/env bash
# Builds the whole project with AddressSanitizer and UndefinedBehaviorSanitizer in its own tree
# (build-sanitize/) and runs the whole test suite under Xvfb with leak detection.
# Too slow for CI on two cores: run it by hand before merging audio-thread or lifetime changes.
#   scripts/sanitize.sh [ctest arguments, e.g. -L sequencer]
# With "thread" first, it builds the tests that drive the plug-in from several threads with
# ThreadSanitizer instead (build-tsan/) and runs those: the host-chaos tests, the sequencer's
# hand-over tests, the health writer, the plug-in hosting tests (VST3 and LV2 ports) and the CLAP's
# tests (its host calls from a main and an audio thread).
#   scripts/sanitize.sh thread [ctest arguments]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/install-deps.sh"

if [ "${1:-}" = thread ]; then
    shift
    build="${ZELVORA_TSAN_DIR:-$root/build-tsan}"
    flags="-fsanitize=thread -fno-omit-frame-pointer"
    flock /tmp/zelvora-build.lock bash -c '
        cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCMAKE_C_FLAGS="$3" -DCMAKE_CXX_FLAGS="$3" \
            -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
            -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
            -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
        cmake --build "$2" -j"$(nproc)" --target zelvora_tests_core zelvora_tests_sequencer zelvora_tests_plugin zelvora_tests_master zelvora_tests_clap
    ' _ "$root" "$build" "$flags"

    # Each suppression names one function inside JUCE or a system library, with the reason it is
    # benign (scripts/tsan-suppressions.txt). The tests of our own code are never suppressed.
    export TSAN_OPTIONS="suppressions=$root/scripts/tsan-suppressions.txt:halt_on_error=1:second_deadlock_stack=1:history_size=4"
    cd "$build"
    start=$(date +%s)
    status=0
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure --timeout 3600 \
        -R 'HostChaos|Handover|LatestSnapshot|StepPlayerThreads|HealthMonitorWriter|Lv2|Vst3|Clap' "$@" || status=$?
    echo "thread-sanitized tests: $(( $(date +%s) - start )) s"
    exit $status
fi

build="${ZELVORA_SANITIZE_DIR:-$root/build-sanitize}"

flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
# The build runs the plug-in once to write its LV2 description; leaks are judged in the tests, not
# there. The shared build lock: never two builds at once on this machine. Every test command (and the
# test discovery) starts through sanitize-launch.sh, which sets the preloads for the test
# programs alone, not for ctest or Xvfb.
ASAN_OPTIONS=detect_leaks=0 flock /tmp/zelvora-build.lock bash -c '
    cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$1/scripts/sanitize-launch.sh" \
        -DCMAKE_C_FLAGS="$3" -DCMAKE_CXX_FLAGS="$3" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
        -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
        -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
    cmake --build "$2" -j"$(nproc)"
' _ "$root" "$build" "$flags"

# Leaks inside the X11, xcb and font libraries are theirs (see sanitize-launch.sh). The LV2 host
# that the plug-in tests use (JUCE's, not the product) loads its plug-in world again on every
# search and drops what the previous load held, and never frees the scale-point lists it reads
# from a control port; those two functions are named too. Nothing wider.
suppressions="$build/lsan-suppressions.txt"
printf '%s\n' "leak:libX11.so" "leak:libxcb.so" "leak:libfontconfig.so" "leak:libfreetype.so" \
    "leak:juce::lv2_host::World::loadAllFromPaths" "leak:juce::lv2_host::Port::getScalePoints" > "$suppressions"

export ASAN_OPTIONS="detect_leaks=1:strict_init_order=1"
export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

cd "$build"
start=$(date +%s)
status=0
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure --timeout 3600 "$@" || status=$?
echo "sanitized suite: $(( $(date +%s) - start )) s"
exit $status

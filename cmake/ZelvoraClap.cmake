# The CLAP build of the plug-in (ZELVORA_CLAP, ZELVORA.clap): the CLAP extensions for JUCE, vendored
# under third_party/clap-juce-extensions (with the CLAP headers and helpers they pin), wrap the same
# processor as every other format.
#
# Their wrapper is compiled from a corrected copy in the build tree; the vendored source stays as
# it was shipped. Each correction checks that the text it corrects is still there, so a different
# revision fails the configure step instead of silently building the uncorrected wrapper:
#  - parameter ids are the VST3's (JUCE's VST3 wrapper clears the top bit of the hash);
#  - every discrete parameter (choices, switches, named steps) is an enumeration stepped over whole
#    values, as the VST3's are lists (the wrapper stepped only switches);
#  - a parameter's module is its whole path of groups (the wrapper left out the outermost group);
#  - the processor may grant a parameter capabilities its class knows nothing of
#    (ClapParameterSource: modulation note by note);
#  - a block is split exactly at a parameter event, so the change takes effect at its sample
#    (the wrapper rounded the split up to a multiple of the resolution, past the event, which then
#    took effect at the start of the piece before it: up to a whole block early unless it fell on
#    that grid), and the position a split-off piece reads moves on with it (the wrapper
#    gave every piece the host block's start, which plays the sequencer's steps twice); the
#    position in samples is rounded from CLAP's fixed-point seconds, not truncated a sample short;
#  - a parameter changed inside process() or a flush is announced by the events those return,
#    not by a flush request from the audio thread, which CLAP forbids;
#  - a latency found while activating is told to the host at once, as CLAP allows there, instead
#    of asking the host to restart the plug-in a second time;
#  - no message text is built on the audio thread (the wrapper's reminders allocate once);
#  - the note ports carry names of their own.

set(ZELVORA_CLAP_DIR ${PROJECT_SOURCE_DIR}/third_party/clap-juce-extensions)
add_subdirectory(${ZELVORA_CLAP_DIR} ${CMAKE_BINARY_DIR}/third_party/clap-juce-extensions EXCLUDE_FROM_ALL)

# Replaces `from` by `to` in the variable named `var`, and fails unless `from` occurs exactly
# `count` times.
function(_zelvora_clap_correct var count from to)
    set(text "${${var}}")
    set(found 0)
    set(rest "${text}")
    while(TRUE)
        string(FIND "${rest}" "${from}" at)
        if(at EQUAL -1)
            break()
        endif()
        math(EXPR found "${found} + 1")
        string(LENGTH "${from}" length)
        math(EXPR after "${at} + ${length}")
        string(SUBSTRING "${rest}" ${after} -1 rest)
    endwhile()
    if(NOT found EQUAL count)
        message(FATAL_ERROR "The CLAP wrapper has changed: expected ${count} of\n${from}\nfound ${found}")
    endif()
    string(REPLACE "${from}" "${to}" text "${text}")
    set(${var} "${text}" PARENT_SCOPE)
endfunction()

function(_zelvora_corrected_clap_wrapper out_var)
    set(original "${ZELVORA_CLAP_DIR}/src/wrapper/clap-juce-wrapper.cpp")
    file(READ "${original}" text)
    string(REPLACE "\r" "" text "${text}")

    _zelvora_clap_correct(text 1 "#include <clap-juce-extensions/clap-juce-extensions.h>\n"
"#include <clap-juce-extensions/clap-juce-extensions.h>
#include \"plugin/ClapParameterSource.h\"

// Set while process() or flush() runs on this thread: parameters changed there reach the host
// through the events those calls return.
static thread_local bool insideAudioCall = false;
struct AudioCallScope
{
    AudioCallScope() { insideAudioCall = true; }
    ~AudioCallScope() { insideAudioCall = false; }
};
")

    # Parameter ids.
    _zelvora_clap_correct(text 1
"        auto clapID = static_cast<uint32_t>(juceParamID.hashCode());\n"
"        // As JUCE's VST3 wrapper makes them: the hash with its top bit cleared.
        auto clapID = static_cast<uint32_t>(juceParamID.hashCode()) & 0x7fffffffu;\n")

    # Capabilities from the processor.
    _zelvora_clap_correct(text 1
"            paramPtrByClapID[clapID] = JUCEParameterVariant{
                juceParam, dynamic_cast<juce::RangedAudioParameter *>(juceParam),
                dynamic_cast<clap_juce_extensions::clap_juce_parameter_capabilities *>(juceParam)};\n"
"            auto *capabilities =
                dynamic_cast<clap_juce_extensions::clap_juce_parameter_capabilities *>(juceParam);
            if (auto *source = dynamic_cast<ClapParameterSource *>(processor.get());
                capabilities == nullptr && source != nullptr)
                capabilities = source->clapCapabilitiesFor(*juceParam);
            paramPtrByClapID[clapID] = JUCEParameterVariant{
                juceParam, dynamic_cast<juce::RangedAudioParameter *>(juceParam), capabilities};\n")

    # Stepped and enumerated parameters.
    _zelvora_clap_correct(text 1
"        if (paramVariant.processorParam->isBoolean())
        {
            // This condition used to say || paramVariant.processorParam->isDiscrete())
            // but AudioProcessorChoice and Int normalize to 0...1 in
            // JUCE so this ends up breaking the built in controls
            // at the edge in CLAP vs VST3

            info->flags = info->flags | CLAP_PARAM_IS_STEPPED;
        }\n"
"        // A discrete parameter (a choice, a switch, named steps) is an enumeration, stepped over
        // the whole values of the framework's own range for it.
        if (paramVariant.processorParam->isDiscrete() && paramVariant.rangedParameter != nullptr)
            info->flags = info->flags | CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM;\n")

    # Modules: the whole path of groups.
    _zelvora_clap_correct(text 1
"        juce::String group = \"\";
        while (parameterGroup && parameterGroup->getParent() &&
               parameterGroup->getParent()->getName().isNotEmpty())
        {
            group = parameterGroup->getName() + \"/\" + group;
            parameterGroup = parameterGroup->getParent();
        }

        if (group.isNotEmpty())
            group = \"/\" + group;\n"
"        // Every group down to the parameter's own (\"FX web/Reverb\"), as the VST3's units.
        juce::String group;
        for (; parameterGroup != nullptr && parameterGroup->getParent() != nullptr;
             parameterGroup = parameterGroup->getParent())
            group = group.isEmpty() ? parameterGroup->getName()
                                    : parameterGroup->getName() + \"/\" + group;\n")

    # Splits at the event's own sample.
    _zelvora_clap_correct(text 1
"                // process up until the next event, rounding up to the nearest multiple
                // of CLAP_PROCESS_EVENTS_RESOLUTION_SAMPLES
                const auto numSmallBlocks =
                    (samplesUntilNextEvent + CLAP_PROCESS_EVENTS_RESOLUTION_SAMPLES - 1) /
                    CLAP_PROCESS_EVENTS_RESOLUTION_SAMPLES;
                return juce::jmin(numSmallBlocks * CLAP_PROCESS_EVENTS_RESOLUTION_SAMPLES,
                                  samplesUntilEndOfBlock);\n"
"                // Up to the event itself, which then takes effect at its own sample; events
                // closer than the resolution to a piece's start are taken at that start.
                return juce::jmin(samplesUntilNextEvent, samplesUntilEndOfBlock);\n")

    # The position of a split-off piece.
    _zelvora_clap_correct(text 1
"            // process the events in this sub-block\n"
"            transportOffset = n;
            // process the events in this sub-block\n")
    _zelvora_clap_correct(text 1
"    const clap_event_transport *transportInfo{nullptr};\n"
"    const clap_event_transport *transportInfo{nullptr};
    int transportOffset{0}; // where the piece being processed starts in the host's block\n")
    _zelvora_clap_correct(text 1
"            if (flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE)
            {
                posinfo.setBarCount(transportInfo->bar_number);
                posinfo.setPpqPosition(1.0 * (double)transportInfo->song_pos_beats /
                                       CLAP_BEATTIME_FACTOR);
                posinfo.setPpqPositionOfLastBarStart(1.0 * (double)transportInfo->bar_start /
                                                     CLAP_BEATTIME_FACTOR);\n"
"            // A piece split off the host's block starts later: while the transport plays, the
            // position has moved on by then.
            const bool moving = (flags & CLAP_TRANSPORT_IS_PLAYING) && transportOffset > 0;
            const double offsetSeconds = moving ? transportOffset / sampleRate() : 0.0;
            if (flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE)
            {
                auto ppq = 1.0 * (double)transportInfo->song_pos_beats / CLAP_BEATTIME_FACTOR;
                auto barStart = 1.0 * (double)transportInfo->bar_start / CLAP_BEATTIME_FACTOR;
                auto barCount = transportInfo->bar_number;
                if (moving && (flags & CLAP_TRANSPORT_HAS_TEMPO))
                {
                    ppq += offsetSeconds * transportInfo->tempo / 60.0;
                    if ((flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) && transportInfo->tsig_num > 0 &&
                        transportInfo->tsig_denom > 0)
                    {
                        const double barLength =
                            4.0 * transportInfo->tsig_num / transportInfo->tsig_denom;
                        while (ppq >= barStart + barLength)
                        {
                            barStart += barLength;
                            ++barCount;
                        }
                    }
                }
                posinfo.setBarCount(barCount);
                posinfo.setPpqPosition(ppq);
                posinfo.setPpqPositionOfLastBarStart(barStart);\n")
    _zelvora_clap_correct(text 1
"                auto timeInSeconds =
                    1.0 * (double)transportInfo->song_pos_seconds / CLAP_SECTIME_FACTOR;
                posinfo.setTimeInSeconds(timeInSeconds);
                posinfo.setTimeInSamples((int64_t)(timeInSeconds * sampleRate()));\n"
"                auto timeInSeconds =
                    1.0 * (double)transportInfo->song_pos_seconds / CLAP_SECTIME_FACTOR +
                    offsetSeconds;
                posinfo.setTimeInSeconds(timeInSeconds);
                // Rounded: the fixed-point seconds land a hair either side of a whole sample.
                posinfo.setTimeInSamples((int64_t)std::llround(timeInSeconds * sampleRate()));\n")

    # No flush requests from the audio thread.
    _zelvora_clap_correct(text 3
"        if (_host.canUseParams())
            _host.paramsRequestFlush();\n"
"        if (_host.canUseParams() && !insideAudioCall)
            _host.paramsRequestFlush();\n")
    _zelvora_clap_correct(text 1
"    clap_process_status process(const clap_process *process) noexcept override
    {\n"
"    clap_process_status process(const clap_process *process) noexcept override
    {
        const AudioCallScope audioCall;\n")
    _zelvora_clap_correct(text 1
"    void paramsFlush(const clap_input_events *in, const clap_output_events *out) noexcept override
    {\n"
"    void paramsFlush(const clap_input_events *in, const clap_output_events *out) noexcept override
    {
        const AudioCallScope audioCall;\n")

    # Latency found while activating.
    _zelvora_clap_correct(text 1
"    std::atomic<bool> callLatencyChangeOnNextActivate{false};\n"
"    std::atomic<bool> callLatencyChangeOnNextActivate{false};
    bool activating{false};\n")
    _zelvora_clap_correct(text 1
"        if (details.latencyChanged)
        {
            runOnMainThread([this] {\n"
"        if (details.latencyChanged && activating)
        {
            if (_host.canUseLatency())
                _host.latencyChanged();
        }
        else if (details.latencyChanged)
        {
            runOnMainThread([this] {\n")
    _zelvora_clap_correct(text 1
"        processor->prepareToPlay(sampleRate, (int)maxFrameCount);\n"
"        activating = true;
        processor->prepareToPlay(sampleRate, (int)maxFrameCount);
        activating = false;\n")

    # No text on the audio thread.
    _zelvora_clap_correct(text 2
"                    FIXME(\"Handle bypass and deactivated states\")\n" "")

    # Port names.
    _zelvora_clap_correct(text 1 "\"JUCE Note Input\"" "\"Notes\"")
    _zelvora_clap_correct(text 1 "\"JUCE Note Output\"" "\"Sequencer MIDI out\"")

    set(corrected "${CMAKE_CURRENT_BINARY_DIR}/corrected_wrappers/ZelvoraClapWrapper.cpp")
    # Written through a copy so that an unchanged result does not rebuild the wrapper.
    file(WRITE "${corrected}.new" "${text}")
    configure_file("${corrected}.new" "${corrected}" COPYONLY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")
    set(${out_var} "${corrected}" PARENT_SCOPE)
endfunction()

# zelvora_add_clap(<plug-in target>) adds <target>_CLAP beside the other formats.
function(zelvora_add_clap target)
    _zelvora_corrected_clap_wrapper(corrected)
    set_property(TARGET clap_juce_sources PROPERTY INTERFACE_SOURCES "${corrected}")

    clap_juce_extensions_plugin(TARGET ${target}
        CLAP_ID "audio.zelvora.zelvora"
        CLAP_FEATURES instrument synthesizer bass stereo
        CLAP_MANUAL_URL "https://zelvora.audio"
        CLAP_SUPPORT_URL "https://zelvora.audio"
        # Stepped parameters take whole values in their own range; the others 0..1, as the VST3's.
        CLAP_USE_JUCE_PARAMETER_RANGES DISCRETE
        # Blocks split at parameter events, but not into pieces shorter than this.
        CLAP_PROCESS_EVENTS_RESOLUTION_SAMPLES 32)
    # The corrected wrapper includes the processor's ClapParameterSource.
    target_include_directories(${target}_CLAP PRIVATE ${PROJECT_SOURCE_DIR}/src)
endfunction()

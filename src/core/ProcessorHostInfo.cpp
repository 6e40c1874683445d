#include "core/PluginProcessor.h"

#include <cmath>

#include "core/Parameters.h"
#include "sequencer/SequencerModel.h"
#include "master/GlobalDelay.h"

// What the processor tells hosts about itself beyond its parameters: its programs, its tail and,
// for LV2, the current parameter values.
namespace
{
ZelvoraAudioProcessor::ProgramSource& programSource()
{
    static ZelvoraAudioProcessor::ProgramSource source;
    return source;
}

constexpr double maxTailSeconds = 30.0;
// An echo or a comb has died away once it is 60 dB down.
constexpr double decayDb = 60.0;
// Chorus and flanger lines hold a few milliseconds; their feedback rings a little longer.
constexpr double chorusTailSeconds = 0.05;
constexpr double flangerLoopSeconds = 0.007;
constexpr double flangerMaxFeedback = 0.9;
// Longest comb of the web's reverb (44.1 kHz samples at any rate) and its feedback for a room.
constexpr double reverbLongestCombSeconds = 1379.0 / 44100.0;
constexpr double reverbFeedbackPerRoom = 0.25;
constexpr double reverbFeedbackBase = 0.7;
// The web delay's divisions in beats, its line length and its tempo limits.
constexpr double webDelayBeats[] = { 4.0, 2.0, 1.0, 0.5, 0.25, 0.125, 0.667 };
constexpr double webDelayMaxSeconds = 2.0;
constexpr double minWebTempo = 20.0, maxWebTempo = 300.0, defaultWebTempo = 120.0;
constexpr float audibleMix = 0.001f;
constexpr int reverbIndex = 0, delayIndex = 1, flangerIndex = 7;

// Time for a loop of `loopSeconds` with gain `feedback` per pass to fall 60 dB, plus the first pass.
double feedbackTail (double loopSeconds, double feedback)
{
    if (loopSeconds <= 0.0)
        return 0.0;
    if (feedback <= 0.0)
        return loopSeconds;
    if (feedback >= 1.0)
        return maxTailSeconds;
    const double passes = decayDb / (-20.0 * std::log10 (feedback));
    return loopSeconds * (1.0 + passes);
}
} // namespace

//==============================================================================
void ZelvoraAudioProcessor::setProgramSource (ProgramSource source)
{
    programSource() = std::move (source);
}

int ZelvoraAudioProcessor::getNumPrograms()
{
    return juce::jmax (1, programSource().names.size());
}

int ZelvoraAudioProcessor::getCurrentProgram()
{
    return currentProgram.load (std::memory_order_relaxed);
}

const juce::String ZelvoraAudioProcessor::getProgramName (int index)
{
    return programSource().names[index];
}

void ZelvoraAudioProcessor::setCurrentProgram (int index)
{
    const auto& source = programSource();
    if (source.build == nullptr || ! juce::isPositiveAndBelow (index, source.names.size()))
        return;

    if (MessageThreadHandover::isMessageThread() && sequencerModel != nullptr)
        sequencerModel->flushEditsToSession();
    auto session = captureSession();
    if (! source.build (index, session, parameters))
        return;
    replaceSession (session);
    if (MessageThreadHandover::isMessageThread() && sequencerModel != nullptr)
        sequencerModel->takeRestoredState();

    currentProgram.store (index, std::memory_order_relaxed);
    loadedPreset.set (source.names[index]);
    // No program-changed notice goes back: the host asked for this program and knows it. (A
    // notice from here reached the VST3 wrapper before it had stored the host's new "Program"
    // value, so the wrapper sent the old value back as an edit and asked the host for a restart,
    // from whatever thread this is; a host that ran that restart after closing the instance
    // crashed.)
}

//==============================================================================
double ZelvoraAudioProcessor::getTailLengthSeconds() const
{
    auto value = [this] (const juce::String& id) {
        auto* v = parameters.getRawParameterValue (id);
        return v != nullptr ? (double) v->load (std::memory_order_relaxed) : 0.0;
    };

    // A note's release, then the global FX, then the web, which runs after them.
    const double release = value (ParamIDs::ampRelease) * 0.001;

    double global = 0.0;
    if (value (ParamIDs::delayMix) > audibleMix)
        global += feedbackTail (juce::jmin ((double) GlobalDelay::delayTimeMs ((float) value (ParamIDs::bpm),
                                                                              (float) value (ParamIDs::delayTime)) * 0.001,
                                            GlobalDelay::maxDelaySeconds),
                                juce::jlimit (0.0, (double) GlobalDelay::maxFeedback, value (ParamIDs::delayFeedback)));
    if (value (ParamIDs::chorusMix) > audibleMix)
        global += chorusTailSeconds;

    double web = 0.0;
    auto webEffectOn = [this] (int index) {
        return fxWeb.isEffectEnabled (index) && fxWeb.getEffectMix (index) > audibleMix;
    };
    if (fxWeb.getMasterMix() > audibleMix)
    {
        if (webEffectOn (reverbIndex))
        {
            const double room = juce::jlimit (0.0, 1.0, value (ParamIDs::fx0_p0));
            const double preDelay = juce::jlimit (0.0, 0.1, value (ParamIDs::fx0_p2) * 0.001);
            web = juce::jmax (web, preDelay + feedbackTail (reverbLongestCombSeconds,
                                                            room * reverbFeedbackPerRoom + reverbFeedbackBase));
        }
        if (webEffectOn (delayIndex))
        {
            const double bpm = value (ParamIDs::bpm);
            const double tempo = bpm > 0.0 ? juce::jlimit (minWebTempo, maxWebTempo, bpm) : defaultWebTempo;
            const int division = juce::jlimit (0, 6, (int) value (ParamIDs::fx1_p1));
            const double time = juce::jmin (webDelayMaxSeconds, 60.0 / tempo * webDelayBeats[division]);
            web = juce::jmax (web, feedbackTail (time, juce::jlimit (0.0, 0.95, value (ParamIDs::fx1_p0))));
        }
        if (webEffectOn (flangerIndex))
            web = juce::jmax (web, feedbackTail (flangerLoopSeconds, flangerMaxFeedback));
    }

    return juce::jmin (maxTailSeconds, release + global + web);
}

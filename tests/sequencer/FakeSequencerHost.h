/*
 * A test host that the sequencer model drives through the SequencerHost overrides. Note calls and
 * parameter setters are stamped with the shared virtual clock's time and logged; a set of held
 * notes and a table of parameters in the real ranges are kept alongside. Tests change values
 * without logging through setPlain and turnKnob, and later read the logs through notesOn and
 * writesOf. Each take… override returns its pending flag or bank once and resets it, so tests
 * raise an event by setting the public member before the model next polls.
 */
#pragma once

#include "sequencer/SequencerHost.h"
#include "sequencer/VirtualClock.h"
#include <map>
#include <set>
#include <vector>

// A processor stand-in: records every note and parameter write with the clock's time, keeps a
// small parameter table with the real ranges, and exposes the hand-over fields as plain members.
class FakeSequencerHost : public SequencerHost
{
public:
    // One note event. Note-offs are logged with velocity 0.
    struct NoteRecord
    {
        juce::int64 timeMs;
        bool on;
        int channel;
        int note;
        float velocity;
    };

    // The normalised value as stored after clamping.
    struct ParamWrite
    {
        juce::int64 timeMs;
        juce::String id;
        float normalised;
    };

    // The range converts plain values to and from the stored 0–1 value.
    struct Param
    {
        juce::NormalisableRange<float> range;
        float normalised;
    };

    // The host holds a reference to the clock, so the clock must outlive the host.
    explicit FakeSequencerHost (const VirtualClock& c) : clock (c)
    {
        auto add = [this] (const char* id, float lo, float hi, float interval, float skew, float plainDefault) {
            juce::NormalisableRange<float> r (lo, hi, interval, skew);
            // Each parameter starts at its plain default, stored normalised. Skews below 1 give
            // the low end more of the 0–1 travel, as with cutoff at 0.25.
            params[id] = { r, r.convertTo0to1 (plainDefault) };
        };
        add ("gain", -24.0f, 12.0f, 0.0f, 1.0f, 0.0f);
        // An interval of 1 makes the wave choices stepped, with seven values from 0 to 6.
        add ("osc1Wave", 0.0f, 6.0f, 1.0f, 1.0f, 0.0f);
        add ("osc2Wave", 0.0f, 6.0f, 1.0f, 1.0f, 0.0f);
        add ("pulseWidth", 0.1f, 0.9f, 0.0f, 1.0f, 0.5f);
        add ("oscMix", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
        add ("detuneCents", 0.0f, 25.0f, 0.0f, 0.45f, 0.0f);
        add ("cutoff", 20.0f, 20000.0f, 0.0f, 0.25f, 20.0f);
        add ("resonance", 0.1f, 12.0f, 0.0f, 0.4f, 0.1f);
        add ("drive", 0.0f, 24.0f, 0.0f, 0.45f, 0.0f);
        add ("filtEnvAmt", -24.0f, 48.0f, 0.0f, 0.35f, 0.0f);
        add ("ampAttack", 1.0f, 5000.0f, 0.0f, 0.35f, 1.0f);
        add ("ampDecay", 1.0f, 6000.0f, 0.0f, 0.35f, 1.0f);
        add ("ampSustain", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
        add ("ampRelease", 1.0f, 10000.0f, 0.0f, 0.35f, 1.0f);
        add ("modPan", -1.0f, 1.0f, 0.0f, 1.0f, 0.0f);
        add ("bpm", 0.0f, 400.0f, 0.0f, 0.5f, 120.0f);
        add ("midiDelay", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f);
        add ("resComp", 0.0f, 1.0f, 0.0f, 0.5f, 0.0f);
    }

    //==============================================================================
    void noteOn (int channel, int note, float velocity) override
    {
        notes.push_back ({ clock.nowMs(), true, channel, note, velocity });
        // held is a set, so playing the same note twice and releasing it once clears it.
        held.insert ({ channel, note });
    }

    void noteOff (int channel, int note) override
    {
        notes.push_back ({ clock.nowMs(), false, channel, note, 0.0f });
        held.erase ({ channel, note });
    }

    bool isNoteOn (int channel, int note) const override { return held.count ({ channel, note }) > 0; }

    bool hasParameter (const juce::String& id) const override { return params.count (id) > 0; }

    float getParameterNormalised (const juce::String& id) const override
    {
        auto it = params.find (id);
        // An unknown id reads as 0 and is never added to the table.
        return it == params.end() ? 0.0f : it->second.normalised;
    }

    float getParameterPlain (const juce::String& id) const override
    {
        auto it = params.find (id);
        if (it == params.end())
            return 0.0f;
        const auto& r = it->second.range;
        // The stored value is clamped, converted and snapped, so a stepped parameter reads back as
        // a whole choice.
        return r.snapToLegalValue (r.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, it->second.normalised)));
    }

    void setParameterNormalised (const juce::String& id, float normalised) override
    {
        auto it = params.find (id);
        if (it == params.end())
            return;
        // Only known ids are stored and logged. The log holds the clamped value, for example 1.3
        // is logged as 1.0.
        it->second.normalised = juce::jlimit (0.0f, 1.0f, normalised);
        writes.push_back ({ clock.nowMs(), id, it->second.normalised });
    }

    void setParameterPlain (const juce::String& id, float plainValue) override
    {
        auto it = params.find (id);
        if (it == params.end())
            return;
        const auto& r = it->second.range;
        // The plain value is snapped before conversion, then passed through the logging setter.
        setParameterNormalised (id, r.convertTo0to1 (r.snapToLegalValue (plainValue)));
    }

    // Sets a value as a knob would, without recording a write.
    void turnKnob (const juce::String& id, float normalised) { params[id].normalised = normalised; }
    void setPlain (const juce::String& id, float plain)
    {
        auto& p = params[id];
        // Unlike setParameterPlain, this neither snaps nor logs, so the value the model reads is
        // exactly the one converted here.
        p.normalised = p.range.convertTo0to1 (plain);
    }

    int getNoteInputMode() const override { return mode; }
    // As the processor does: the choice is also what the session copy stores.
    void setNoteInputMode (int m) override
    {
        mode = m;
        // The session copy is written under the state's own lock, which is the same lock its other
        // readers take.
        const juce::ScopedLock sl (state.lock);
        state.noteInputMode = m;
    }
    void releaseNoteInput() override { mode = freeMode; }
    // Returns the pending bank once. -1 means none is pending.
    int takeRequestedBank() override { return std::exchange (requestedBank, -1); }
    bool takeSeqStopRequest() override { return std::exchange (seqStopRequest, false); }
    void requestClick() override { clicks.push_back (clock.nowMs()); }
    double getHostBpm() const override { return hostBpm; }
    bool isHostPlaying() const override { return hostPlaying; }
    double getHostPpq() const override { return hostPpq; }
    double getMidiClockBpm() const override { return midiClockBpm; }
    bool isMidiClockBpmFresh() const override { return midiClockBpmFresh; }
    bool takeMidiClockTick() override { return std::exchange (midiClockTick, false); }
    bool takeMidiStartSeen() override { return std::exchange (midiStartSeen, false); }
    bool takeMidiStopSeen() override { return std::exchange (midiStopSeen, false); }
    bool takeStateReplaced() override { return std::exchange (stateReplaced, false); }
    SequencerState& getSequencerState() override { return state; }
    FxBankSnapshot getFxSnapshot() const override { return fxSnapshot; }
    void setFxSnapshot (const FxBankSnapshot& s) override { fxSnapshot = s; }
    void pushFxToEngine (const FxBankSnapshot& s) override { enginePushes.push_back (s); }
    bool getFxConnection (int source, int target) const override { return connections[(size_t) source][(size_t) target]; }
    void setFxConnection (int source, int target, bool connected) override { connections[(size_t) source][(size_t) target] = connected; }

    juce::StringArray getParameterIds() const override
    {
        juce::StringArray ids;
        // The ids come out in the std::map's sorted order, not in the order they were added.
        for (const auto& [id, p] : params)
            ids.add (id);
        return ids;
    }

    ParameterDisplay describeParameter (const juce::String& id, float normalised) const override
    {
        auto it = params.find (id);
        if (it == params.end())
            return SequencerHost::describeParameter (id, normalised);
        const auto& r = it->second.range;
        // Named as the processor names them: capitalised, choices by their label.
        const auto name = id.substring (0, 1).toUpperCase() + id.substring (1);
        const float plain = r.snapToLegalValue (r.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
        if (id == "osc1Wave" || id == "osc2Wave")
            return { name, plain, juce::StringArray { "Sine", "Saw", "Square", "Triangle", "Noise", "Sub", "PWM" }[(int) plain] };
        return { name, plain, {} };
    }

    PresetNameState getPresetNameState() const override { return presetName; }
    void setPresetNameState (const PresetNameState& s) override { presetName = s; }

    //==============================================================================
    std::vector<NoteRecord> notesOn() const
    {
        std::vector<NoteRecord> out;
        for (const auto& n : notes)
            if (n.on)
                out.push_back (n);
        return out;
    }

    std::vector<ParamWrite> writesOf (const juce::String& id) const
    {
        std::vector<ParamWrite> out;
        for (const auto& w : writes)
            if (w.id == id)
                out.push_back (w);
        return out;
    }

    float plainOf (const juce::String& id) const { return getParameterPlain (id); }

    // Clears only the three logs. Parameter values, held notes and pending flags stay as they are.
    void clearLogs()
    {
        notes.clear();
        writes.clear();
        clicks.clear();
    }

    const VirtualClock& clock;
    std::map<juce::String, Param> params;
    std::vector<NoteRecord> notes;
    std::vector<ParamWrite> writes;
    std::vector<juce::int64> clicks;
    // Pairs of (channel, note) currently sounding, as isNoteOn reports them.
    std::set<std::pair<int, int>> held;

    // Pending flags and host readings that tests set directly. The take… overrides consume the
    // flags.
    int mode = freeMode;
    int requestedBank = -1;
    bool seqStopRequest = false;
    double hostBpm = 120.0;
    bool hostPlaying = false;
    double hostPpq = 0.0;
    double midiClockBpm = 120.0;
    bool midiClockBpmFresh = false;
    bool midiClockTick = false;
    bool midiStartSeen = false;
    bool midiStopSeen = false;
    bool stateReplaced = false;
    SequencerState state;
    FxBankSnapshot fxSnapshot;
    // Every snapshot pushed to the engine, kept in order.
    std::vector<FxBankSnapshot> enginePushes;
    // Wires indexed [source][target], all off at the start.
    FxConnections connections {};
    PresetNameState presetName;
};

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The name of the preset this instance last loaded (a factory preset, a host program or a
// preset file), and whether the sound was edited since: the preset box shows "name" or "name*".
// It lives with the processor, so a window opened later shows it too, and the session keeps it,
// so a reopened project shows it again. An edit is a parameter
// gesture (a knob, box or switch moved by the user, in the window or in the host); loads and
// automation set values without gestures and leave the name clean.
class LoadedPresetName : private juce::AudioProcessorListener
{
public:
    explicit LoadedPresetName (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~LoadedPresetName() override { processor.removeListener (this); }

    // Message thread or the host's program thread, never the audio thread.
    void set (const juce::String& newName)
    {
        {
            const juce::ScopedLock sl (lock);
            name = newName;
        }
        edited.store (false);
        version.fetch_add (1);
    }

    juce::String getName() const
    {
        const juce::ScopedLock sl (lock);
        return name;
    }

    bool isEdited() const noexcept { return edited.load(); }

    // "Twang Bass", "Twang Bass*", or empty before any preset was loaded.
    juce::String getDisplayText() const
    {
        const auto n = getName();
        return n.isEmpty() ? n : n + (isEdited() ? "*" : "");
    }

    // Changes whenever the text to show may have changed, for a view that polls.
    int getVersion() const noexcept { return version.load(); }

    void markEdited() noexcept
    {
        if (! edited.exchange (true))
            version.fetch_add (1);
    }

    // <LoadedPreset name="ZelvoraSeq II" edited="1"/>
    static constexpr const char* elementName = "LoadedPreset";

    void writeTo (juce::XmlElement& e) const
    {
        e.setAttribute ("name", getName());
        e.setAttribute ("edited", isEdited() ? 1 : 0);
    }

    // A session restores the whole sound: without the element (sessions of earlier versions)
    // no preset name stands for it any more.
    void readFrom (const juce::XmlElement* e)
    {
        set (e != nullptr ? e->getStringAttribute ("name").substring (0, maxNameLength) : juce::String());
        if (e != nullptr && e->getIntAttribute ("edited", 0) != 0 && getName().isNotEmpty())
            markEdited();
    }

    static constexpr int maxNameLength = 256;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // Gestures may come from any thread: only atomics here.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { markEdited(); }

    juce::AudioProcessor& processor;
    juce::CriticalSection lock;
    juce::String name;
    std::atomic<bool> edited { false };
    std::atomic<int> version { 0 };

    JUCE_DECLARE_NON_COPYABLE (LoadedPresetName)
};

/*
 * Writes and reads what a stored step carries besides its attributes: the step sound as one
 * "Automation" element, recorded knob values as one "KnobAutomation" element, and one "Ramp"
 * element per over-time ramp. The writers produce what the readers expect: wave choices as
 * integers, the rest as decimals, ramps named by target. The readers take every value through
 * StoredXml's default-taking readers and accept missing, repeated or damaged children; values are
 * limited to their ranges and the first element for a name or target counts.
 */
#include "core/StepXml.h"

#include "core/SessionState.h"

#include <cmath>

namespace
{
// Target names in the order of the ramps array; rampIndex and rampTargetName map between name and
// position.
constexpr std::array<const char*, StepRamp::count> rampTargets { "pan", "attack", "decay", "sustain", "release" };
// Read durations are limited to 0.25..1 and then snapped to a multiple of the step below.
constexpr float minRampDuration = 0.25f;
constexpr float rampDurationStep = 0.25f;

// "osc1Wave" and "osc2Wave" are stored as choice indices, the rest of a step sound as decimals.
bool isChoiceValue (size_t k) { return k == 1 || k == 2; }

// Exact, case-sensitive match; an unknown target gives -1, which readRamps passes over.
int rampIndex (const juce::String& target)
{
    for (size_t r = 0; r < rampTargets.size(); ++r)
        if (target == rampTargets[r])
            return (int) r;
    return -1;
}
}

const char* StepXml::rampTargetName (int ramp)
{
    // Out-of-range indices are clamped, so -3 names "pan" and 9 names "release" instead of reading
    // past the table.
    return rampTargets[(size_t) juce::jlimit (0, StepRamp::count - 1, ramp)];
}

void StepXml::writeAutomation (juce::XmlElement& step, const StepSound& sound, const std::map<juce::String, float>& recorded)
{
    // Only a stored sound is written, so a step without one reads back with its stored flag
    // cleared.
    if (sound.stored)
    {
        auto* e = step.createNewChildElement ("Automation");
        const auto& ids = StepSound::parameterIds();
        for (size_t k = 0; k < ids.size(); ++k)
        {
            if (isChoiceValue (k))
                e->setAttribute (ids[k], (int) sound.values[k]);
            else
                e->setAttribute (ids[k], (double) sound.values[k]);
        }
    }

    // An empty map writes no element at all; readAutomation then leaves the map empty.
    if (! recorded.empty())
    {
        auto* knobs = step.createNewChildElement ("KnobAutomation");
        for (const auto& [id, value] : recorded)
            if (juce::XmlElement::isValidXmlName (id))   // anything else would make the file unreadable
                knobs->setAttribute (id, (double) value);
    }
}

void StepXml::readAutomation (const juce::XmlElement& step, StepSound& sound, std::map<juce::String, float>& recorded)
{
    if (auto* e = step.getChildByName ("Automation"))
    {
        const auto& ids = StepSound::parameterIds();
        const auto& defaults = StepSound::defaultValues();
        sound.stored = true;
        // Each attribute that is missing or unreadable falls back to that value's own default.
        for (size_t k = 0; k < ids.size(); ++k)
            sound.values[k] = isChoiceValue (k) ? (float) StoredXml::readInt (*e, ids[k], (int) defaults[k])
                                                : StoredXml::readFloat (*e, ids[k], defaults[k]);
    }
    else
    {
        sound.stored = false;
    }

    // Cleared first so values from before never survive a step that has no "KnobAutomation".
    recorded.clear();
    if (auto* knobs = step.getChildByName ("KnobAutomation"))
    {
        // Attributes are reached by position (linear each), so only as many as there could be
        // parameters are looked at; the first entry for a name counts.
        const int n = juce::jmin (knobs->getNumAttributes(), maxRecordedValues);
        for (int a = 0; a < n; ++a)
        {
            // Text that is not a number reads as 0; finite values are limited to 0..1, so 1.7 is
            // kept as 1.
            const double value = knobs->getAttributeValue (a).getDoubleValue();
            if (std::isfinite (value))
                recorded.emplace (knobs->getAttributeName (a), (float) juce::jlimit (0.0, 1.0, value));
        }
    }
}

void StepXml::writeRamps (juce::XmlElement& step, const std::array<OverTimeRamp, StepRamp::count>& ramps)
{
    for (int r = 0; r < StepRamp::count; ++r)
    {
        const auto& ramp = ramps[(size_t) r];
        auto* e = step.createNewChildElement ("Ramp");
        e->setAttribute ("target", rampTargets[(size_t) r]);
        e->setAttribute ("start", ramp.start);
        e->setAttribute ("end", ramp.end);
        e->setAttribute ("duration", (double) ramp.duration);
        e->setAttribute ("enabled", ramp.enabled ? 1 : 0);
    }
}

void StepXml::readRamps (const juce::XmlElement& step, std::array<OverTimeRamp, StepRamp::count>& ramps)
{
    std::array<bool, StepRamp::count> seen {};
    for (auto* e : step.getChildWithTagNameIterator ("Ramp"))
    {
        const int r = rampIndex (e->getStringAttribute ("target"));
        if (r < 0 || seen[(size_t) r])   // the first element for a target counts
            continue;
        seen[(size_t) r] = true;
        // A fresh ramp supplies the defaults for attributes that are missing or unreadable.
        const OverTimeRamp defaults;
        auto& ramp = ramps[(size_t) r];
        ramp.start = StoredXml::readInt (*e, "start", defaults.start, 0, 100);
        ramp.end = StoredXml::readInt (*e, "end", defaults.end, 0, 100);
        const float duration = StoredXml::readFloat (*e, "duration", defaults.duration, minRampDuration, 1.0f);
        // Worked example: a stored 0.6 gives 0.6 / 0.25 = 2.4, which rounds to 2, so the duration
        // becomes 0.5.
        ramp.duration = std::round (duration / rampDurationStep) * rampDurationStep;
        ramp.enabled = StoredXml::readFlag (*e, "enabled", defaults.enabled);
    }
}

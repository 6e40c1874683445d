/*
 * Ties each VoiceParams field to a parameter of the tree through one table of member pointers, so
 * reading parameters into a VoiceParams and smoothing one VoiceParams toward another walk the same
 * list in the same order. The constructor caches, per table entry, the parameter's raw atomic
 * value and its default in the parameter's own units, both indexed by table position. read() loads
 * those into a fresh VoiceParams, replacing non-finite values with the defaults, and
 * smoothToward() moves a running state one step toward a target and reports whether anything
 * changed. The table is built on first use as a function-local static and shared by every
 * instance.
 */
#include "core/VoiceParamsBinding.h"

#include <cmath>
#include <cstring>

#include "core/Parameters.h"

// Each entry holds a parameter id, a kind and three member pointers of which only the one matching
// the kind is set; read and smoothToward dereference only that one, so a kind and pointer that
// disagree would write through a null member pointer.
const std::array<VoiceParamsBinding::Field, VoiceParams::numFields>& VoiceParamsBinding::fields()
{
    static const std::array<Field, VoiceParams::numFields> table { {
        Field { &ParamIDs::gain, Kind::real, &VoiceParams::gain, nullptr, nullptr },
        Field { &ParamIDs::osc1Wave, Kind::integer, nullptr, &VoiceParams::osc1Wave, nullptr },
        Field { &ParamIDs::osc2Wave, Kind::integer, nullptr, &VoiceParams::osc2Wave, nullptr },
        Field { &ParamIDs::pulseWidth, Kind::real, &VoiceParams::pulseWidth, nullptr, nullptr },
        Field { &ParamIDs::oscMix, Kind::real, &VoiceParams::oscMix, nullptr, nullptr },
        Field { &ParamIDs::filterType, Kind::integer, nullptr, &VoiceParams::filterType, nullptr },
        Field { &ParamIDs::oscSync, Kind::flag, nullptr, nullptr, &VoiceParams::oscSync },
        Field { &ParamIDs::unisonCount, Kind::integer, nullptr, &VoiceParams::unisonCount, nullptr },
        Field { &ParamIDs::unisonDetune, Kind::real, &VoiceParams::unisonDetune, nullptr, nullptr },
        Field { &ParamIDs::unisonSpread, Kind::real, &VoiceParams::unisonSpread, nullptr, nullptr },
        Field { &ParamIDs::detuneCents, Kind::real, &VoiceParams::detuneCents, nullptr, nullptr },
        Field { &ParamIDs::cutoff, Kind::real, &VoiceParams::cutoff, nullptr, nullptr },
        Field { &ParamIDs::resonance, Kind::real, &VoiceParams::resonance, nullptr, nullptr },
        Field { &ParamIDs::drive, Kind::real, &VoiceParams::drive, nullptr, nullptr },
        Field { &ParamIDs::filtEnvAmt, Kind::real, &VoiceParams::filtEnvAmt, nullptr, nullptr },
        Field { &ParamIDs::ampAttack, Kind::real, &VoiceParams::ampAttack, nullptr, nullptr },
        Field { &ParamIDs::ampDecay, Kind::real, &VoiceParams::ampDecay, nullptr, nullptr },
        Field { &ParamIDs::ampSustain, Kind::real, &VoiceParams::ampSustain, nullptr, nullptr },
        Field { &ParamIDs::ampRelease, Kind::real, &VoiceParams::ampRelease, nullptr, nullptr },
        Field { &ParamIDs::filtAttack, Kind::real, &VoiceParams::filtAttack, nullptr, nullptr },
        Field { &ParamIDs::filtDecay, Kind::real, &VoiceParams::filtDecay, nullptr, nullptr },
        Field { &ParamIDs::filtSustain, Kind::real, &VoiceParams::filtSustain, nullptr, nullptr },
        Field { &ParamIDs::filtRelease, Kind::real, &VoiceParams::filtRelease, nullptr, nullptr },
        Field { &ParamIDs::glideMs, Kind::real, &VoiceParams::glideMs, nullptr, nullptr },
        Field { &ParamIDs::bendRange, Kind::real, &VoiceParams::bendRange, nullptr, nullptr },
        Field { &ParamIDs::lfoRate, Kind::real, &VoiceParams::lfoRate, nullptr, nullptr },
        Field { &ParamIDs::lfoDepth, Kind::real, &VoiceParams::lfoDepth, nullptr, nullptr },
        Field { &ParamIDs::lfoTarget, Kind::integer, nullptr, &VoiceParams::lfoTarget, nullptr },
        Field { &ParamIDs::lfoWave, Kind::integer, nullptr, &VoiceParams::lfoWave, nullptr },
        Field { &ParamIDs::accentAmt, Kind::real, &VoiceParams::accentAmt, nullptr, nullptr },
        Field { &ParamIDs::chorusMix, Kind::real, &VoiceParams::chorusMix, nullptr, nullptr },
        Field { &ParamIDs::chorusRate, Kind::real, &VoiceParams::chorusRate, nullptr, nullptr },
        Field { &ParamIDs::chorusDepth, Kind::real, &VoiceParams::chorusDepth, nullptr, nullptr },
        Field { &ParamIDs::bpm, Kind::real, &VoiceParams::bpm, nullptr, nullptr },
        Field { &ParamIDs::delayTime, Kind::real, &VoiceParams::delayTime, nullptr, nullptr },
        Field { &ParamIDs::delayFeedback, Kind::real, &VoiceParams::delayFeedback, nullptr, nullptr },
        Field { &ParamIDs::delayMix, Kind::real, &VoiceParams::delayMix, nullptr, nullptr },
        Field { &ParamIDs::transientGravity, Kind::real, &VoiceParams::transientGravity, nullptr, nullptr },
        Field { &ParamIDs::harmonicFocus, Kind::real, &VoiceParams::harmonicFocus, nullptr, nullptr },
        Field { &ParamIDs::phaseMemory, Kind::real, &VoiceParams::phaseMemory, nullptr, nullptr },
        Field { &ParamIDs::resComp, Kind::real, &VoiceParams::resComp, nullptr, nullptr },
        Field { &ParamIDs::fxEnabled, Kind::flag, nullptr, nullptr, &VoiceParams::fxEnabled },
        Field { &ParamIDs::distDrive, Kind::real, &VoiceParams::distDrive, nullptr, nullptr },
        Field { &ParamIDs::distMix, Kind::real, &VoiceParams::distMix, nullptr, nullptr },
        Field { &ParamIDs::bitDepth, Kind::real, &VoiceParams::bitDepth, nullptr, nullptr },
        Field { &ParamIDs::bitRateDivide, Kind::integer, nullptr, &VoiceParams::bitRateDivide, nullptr },
        Field { &ParamIDs::fxLow, Kind::real, &VoiceParams::fxLow, nullptr, nullptr },
        Field { &ParamIDs::fxMid, Kind::real, &VoiceParams::fxMid, nullptr, nullptr },
        Field { &ParamIDs::fxHigh, Kind::real, &VoiceParams::fxHigh, nullptr, nullptr },
        Field { &ParamIDs::fxLowXover, Kind::real, &VoiceParams::fxLowXover, nullptr, nullptr },
        Field { &ParamIDs::fxHighXover, Kind::real, &VoiceParams::fxHighXover, nullptr, nullptr },
        Field { &ParamIDs::modWaveform, Kind::integer, nullptr, &VoiceParams::modWaveform, nullptr },
        Field { &ParamIDs::modDestination, Kind::integer, nullptr, &VoiceParams::modDestination, nullptr },
        Field { &ParamIDs::modDepth, Kind::real, &VoiceParams::modDepth, nullptr, nullptr },
        Field { &ParamIDs::modSpeed, Kind::real, &VoiceParams::modSpeed, nullptr, nullptr },
        Field { &ParamIDs::modDecayMs, Kind::real, &VoiceParams::modDecayMs, nullptr, nullptr },
        Field { &ParamIDs::modPan, Kind::real, &VoiceParams::modPan, nullptr, nullptr },
        Field { &ParamIDs::modLevel, Kind::real, &VoiceParams::modLevel, nullptr, nullptr },
        Field { &ParamIDs::PitchShift, Kind::real, &VoiceParams::PitchShift, nullptr, nullptr },
        Field { &ParamIDs::modShape, Kind::real, &VoiceParams::modShape, nullptr, nullptr },
        Field { &ParamIDs::modAmtB, Kind::real, &VoiceParams::modAmtB, nullptr, nullptr },
        Field { &ParamIDs::modDestB, Kind::integer, nullptr, &VoiceParams::modDestB, nullptr },
        Field { &ParamIDs::modSlew, Kind::real, &VoiceParams::modSlew, nullptr, nullptr },
        Field { &ParamIDs::modKeyFollow, Kind::real, &VoiceParams::modKeyFollow, nullptr, nullptr },
        Field { &ParamIDs::modPhase, Kind::real, &VoiceParams::modPhase, nullptr, nullptr },
        Field { &ParamIDs::modRateCurve, Kind::real, &VoiceParams::modRateCurve, nullptr, nullptr },
        Field { &ParamIDs::modSync, Kind::flag, nullptr, nullptr, &VoiceParams::modSync },
        Field { &ParamIDs::modPoly, Kind::flag, nullptr, nullptr, &VoiceParams::modPoly },
    } };
    return table;
}

VoiceParamsBinding::VoiceParamsBinding (juce::AudioProcessorValueTreeState& tree)
{
    const auto& table = fields();
    for (size_t i = 0; i < table.size(); ++i)
    {
        // Unknown ids give a null pointer here; the assertion flags that in debug builds, and
        // read() skips the slot so the field keeps its VoiceParams default.
        values[i] = tree.getRawParameterValue (*table[i].id);
        jassert (values[i] != nullptr);
        // The default is converted from its normalised 0..1 form into the parameter's own range,
        // the same units the raw value holds, so read() can substitute it directly.
        if (auto* p = tree.getParameter (*table[i].id))
            defaults[i] = p->convertFrom0to1 (p->getDefaultValue());
    }
}

VoiceParams VoiceParamsBinding::read() const noexcept
{
    // Starting from a default-constructed VoiceParams means fields whose raw value is missing keep
    // those defaults.
    VoiceParams p;
    const auto& table = fields();
    for (size_t i = 0; i < table.size(); ++i)
    {
        if (values[i] == nullptr)
            continue;
        // Relaxed loads order nothing between fields, so while a host is changing several
        // parameters one call may see some old and some new values.
        float v = values[i]->load (std::memory_order_relaxed);
        // NaN or an infinity in a raw value is replaced by the cached default rather than reaching
        // the voices.
        if (! std::isfinite (v))
            v = defaults[i];
        const auto& f = table[i];
        switch (f.kind)
        {
            case Kind::real: p.*(f.real) = v; break;
            // Truncation toward zero: a raw 2.9 becomes 2, and a negative -0.5 becomes 0.
            case Kind::integer: p.*(f.integer) = (int) v; break;
            // Only values above 0.5 read as on; exactly 0.5 reads as off.
            case Kind::flag: p.*(f.flag) = v > 0.5f; break;
        }
    }
    return p;
}

// One one-pole step per call: each real field covers the fraction coeff of its remaining distance,
// while integer and flag fields jump straight to the target. For example, 100 toward 200 with
// coeff 0.1 gives 110, then 119, then 127.1. The result tells the caller whether any field
// changed, so it can stop smoothing once the state has settled.
bool VoiceParamsBinding::smoothToward (VoiceParams& state, const VoiceParams& target, float coeff) noexcept
{
    bool moved = false;
    for (const auto& f : fields())
    {
        switch (f.kind)
        {
            case Kind::real:
            {
                const float before = state.*(f.real);
                // A coeff of 1 lands exactly on the target, a coeff of 0 leaves the field where it
                // is.
                const float after = before + coeff * (target.*(f.real) - before);
                // Bit patterns: a step that lands on the same float did not move it.
                moved = moved || std::memcmp (&before, &after, sizeof (float)) != 0;
                state.*(f.real) = after;
                break;
            }
            case Kind::integer:
                // Integer and flag fields are copied outright; any mismatch before the copy counts
                // as movement.
                moved = moved || state.*(f.integer) != target.*(f.integer);
                state.*(f.integer) = target.*(f.integer);
                break;
            case Kind::flag:
                moved = moved || state.*(f.flag) != target.*(f.flag);
                state.*(f.flag) = target.*(f.flag);
                break;
        }
    }
    return moved;
}

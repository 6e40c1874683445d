#pragma once

// Block-rate snapshot of the synthesis and global-FX settings. The processor fills it
// from the parameter tree once per block and copies it into every voice.
// Every field is four bytes; the order is fixed because the de-zip walks the float fields.
struct VoiceParams
{
    float gain = 0.0f;
    int osc1Wave = 1;
    int osc2Wave = 1;
    float pulseWidth = 0.5f;
    float oscMix = 0.5f;
    int filterType = 0;
    bool oscSync = false;
    int unisonCount = 1;
    float unisonDetune = 10.0f;
    float unisonSpread = 0.7f;
    float detuneCents = 7.0f;
    float cutoff = 2000.0f;
    float resonance = 0.8f;
    float drive = 6.0f;
    float filtEnvAmt = 12.0f;
    float ampAttack = 20.0f;
    float ampDecay = 200.0f;
    float ampSustain = 0.8f;
    float ampRelease = 800.0f;
    float filtAttack = 5.0f;
    float filtDecay = 120.0f;
    float filtSustain = 0.0f;
    float filtRelease = 60.0f;
    float glideMs = 60.0f;
    float bendRange = 2.0f;
    float lfoRate = 0.5f;
    float lfoDepth = 0.0f;
    int lfoTarget = 0;
    int lfoWave = 0;          // ModOscillator shape: sine, triangle, saw, square, sample and hold
    float accentAmt = 0.8f;
    float chorusMix = 0.0f;
    float chorusRate = 0.4f;
    float chorusDepth = 8.0f;
    float bpm = 120.0f;
    float delayTime = 400.0f;
    float delayFeedback = 0.35f;
    float delayMix = 0.0f;
    float transientGravity = 1.0f;
    float harmonicFocus = 0.5f;
    float phaseMemory = 0.5f;
    float resComp = 0.5f;
    bool fxEnabled = false;
    float distDrive = 12.0f;
    float distMix = 0.5f;
    float bitDepth = 8.0f;
    int bitRateDivide = 4;
    float fxLow = 1.0f;
    float fxMid = 1.0f;
    float fxHigh = 1.0f;
    float fxLowXover = 200.0f;
    float fxHighXover = 4000.0f;
    int modWaveform = 0;
    int modDestination = 0;
    float modDepth = 0.0f;
    float modSpeed = 5.0f;
    float modDecayMs = 500.0f;
    float modPan = 0.0f;
    float modLevel = 1.0f;
    float PitchShift = 0.0f;
    // The mod section's second destination and shaping; the defaults change nothing.
    float modShape = 0.0f;   // 0..1, bends the wave toward a square of its own sign
    float modAmtB = 0.0f;    // 0..1
    int modDestB = 0;        // 0 Off, 1 Amp, 2 Pan, 3 Pitch, 4 Cutoff
    float modSlew = 0.0f;    // 0..1, up to 200 ms of smoothing
    float modKeyFollow = 0.0f; // 0..1, rate x 2^((note - 60) / 12 x amount)
    float modPhase = 0.0f;   // degrees, where a Poly note starts the mod oscillator
    float modRateCurve = 0.0f; // 0..1, up to 4x the rate at note start, settling to Speed
    bool modSync = false;    // Speed picks a division of the tempo (bpm)
    bool modPoly = false;    // restart the mod oscillator at modPhase on every note

    static constexpr int numFields = 68;
};

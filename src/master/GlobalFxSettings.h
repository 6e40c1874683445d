#pragma once

// The block's values for the global delay, band crusher and chorus, copied in by the
// processor from its parameter snapshot (plain values in the parameters' own units).
struct GlobalFxSettings
{
    float chorusMix = 0.0f;      // 0..1
    float chorusRate = 0.05f;    // Hz
    float chorusDepth = 0.1f;    // ms, 0.1..15
    float bpm = 120.0f;          // 0 selects delayTime
    float delayTime = 1.0f;      // ms
    float delayFeedback = 0.0f;  // 0..0.95
    float delayMix = 0.0f;       // 0..1
    bool fxEnabled = false;      // band crusher on
    float distDrive = 0.0f;      // dB
    float distMix = 0.0f;        // 0..1
    float bitDepth = 16.0f;      // 2..16
    int bitRateDivide = 1;       // 1..16
    float fxLow = 0.0f;          // band amounts 0..1
    float fxMid = 0.0f;
    float fxHigh = 0.0f;
    float fxLowXover = 60.0f;    // Hz
    float fxHighXover = 1000.0f; // Hz
};

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>

// Where everything in the window goes, as a plain function of the window's width and height.
// Row heights are taken from the top of what remains and never go negative, so a window smaller
// than designed still gives every control a size of zero or more.
struct EditorLayout
{
    using Rect = juce::Rectangle<int>;

    static constexpr int defaultWidth = 1000;
    static constexpr int defaultHeight = 850;

    // One knob with its caption above it.
    struct Knob
    {
        Rect caption, knob;
    };

    static EditorLayout compute (int width, int height);

    int width = 0, height = 0;

    // Column and row arithmetic, kept for painting and tests.
    int contentWidth = 0, leftWidth = 0, columnGap = 0, rightX = 0, rightWidth = 0;
    int headerHeight = 0, stripHeight = 0, stripY = 0, middleHeight = 0;
    int row1Height = 0, row2Y = 0, row2Height = 0, row3Y = 0, row3Height = 0;

    // Regions
    Rect oscAmp, filter, mod, tools, fxWeb, sequencerStrip;

    // Region titles (the FX web region has none from the editor)
    Rect oscAmpTitle, modTitle, toolsTitle, filterTitle, seqTitle;
    // The window title's box and the header's status indicator
    Rect titleBox, statusDot, statusText;

    // Header
    Rect save, load, presetBox, previous, next;
    // Undo and redo: a pair of their own right after the preset controls.
    Rect undo, redo;
    std::array<Rect, 4> automationBanks;
    Rect daw, sync, division, divisionCaption, signature, signatureCaption, bpm, bpmCaption, play;

    // OSC / AMP: row A pitch, detune, mix, glide; row B gain, attack, release, drive
    Rect osc1Caption, osc1Box, osc2Caption, osc2Box;
    std::array<Knob, 8> oscAmpKnobs;

    // FILTER: row A cutoff, resonance, drive, res comp; row B harmonic, transient, phase
    std::array<Knob, 7> filterKnobs;
    Rect filterType, filterTypeCaption;

    // FX web corner
    Rect midiDelayCaption, midiDelayKnob;

    // MOD: wave, destination A, destination B; the two switches; three rows of knobs
    Rect modWave, modWaveCaption, modDestA, modDestACaption, modDestB, modDestBCaption;
    Rect freeSync, globalPoly;
    std::array<Knob, 11> modKnobs;

    // TOOLS
    Rect fxSave, fxLoad, fxCompare, fxLock, deClick, deZip, safe, seq, free;
    Rect oversample4x, render2x;
    Rect limiterCaption, limiterBox, healthMeter;
    std::array<Knob, 5> masterKnobs;   // EQ low, mid, high, LP, HP
    Rect cpuMeter;

    // Sequencer strip
    Rect keyLock, noteRandom, panRandom, keyScale, stepShuffle, behaviourRandom;
    Rect octaveUp, octaveDown, velocityRandom, invert;
    Rect masterVolume, masterVolumeCaption;
    std::array<Rect, 16> stepPads;
    std::array<Rect, 4> bankPads;
    Rect bankKnob, bankCaption, loopKnob, loopCaption;
    Rect midiDrag;   // the "MIDI" handle: the pattern dragged out as a MIDI file

    // Controls that exist but are never seen
    static Rect offscreen() { return { -100, -100, 1, 1 }; }

    // Every rectangle above with a name, for checks that hold for all of them.
    void forEachRect (const std::function<void (const char* name, const Rect&)>& visit) const;
};

#pragma once

#include "core/PluginProcessor.h"
#include "core/ProcessorSequencerHost.h"
#include "editor/fxweb/FxWebBinding.h"
#include "editor/fxweb/SpiderWebRouter.h"
#include "support/SteppedSequencerClock.h"
#include "sequencer/SequencerModel.h"

#include <map>
#include <memory>
#include <vector>

namespace FxWebTest
{
constexpr int webWidth = 476;    // the FX web region of the default window
constexpr int webHeight = 486;

// Everything the editor puts together for the web: a real processor, the sequencer model on a
// manual clock, the view at the region's size and the binding between them.
struct BoundWeb
{
    ZelvoraAudioProcessor processor;
    ProcessorSequencerHost host { processor };
    SteppedSequencerClock clock;
    SequencerModel model { host, clock };
    SpiderWebRouter view;
    std::unique_ptr<FxWebBinding> binding;

    BoundWeb()
    {
        view.setSize (webWidth, webHeight);   // no display clock: frames only when a test asks
        binding = std::make_unique<FxWebBinding> (model, processor, view);
    }

    ~BoundWeb() { binding.reset(); }

    FxWeb& web() { return processor.getFxWeb(); }
    const FxBankSnapshot& mirror() const { return model.getFxMirror(); }
    WebGeometry geometry() const { return view.getGeometry(); }

    juce::RangedAudioParameter& param (int effect, int control)
    {
        return *processor.getParameterTree().getParameter ("fx" + juce::String (effect) + "_p" + juce::String (control));
    }
    float paramPlain (int effect, int control)
    {
        auto& p = param (effect, control);
        return p.convertFrom0to1 (p.getValue());
    }

    // Settings written straight into the model's mirror and engine, as a load would.
    void setMirror (const FxBankSnapshot& s)
    {
        model.setFxMirror (s);
        model.pushFxMirrorToEngine();
    }
};

// A plain mirror that takes every reported change, and the log of what was reported.
struct RecordingSink : public WebChangeSink
{
    FxBankSnapshot mirror;
    struct Call
    {
        juce::String what;
        int a = -1, b = -1;
        float value = 0.0f;
    };
    std::vector<Call> calls;

    void enabledChanged (int i, bool on) override { mirror.enabled[(size_t) i] = on; log ("enabled", i, -1, on ? 1.0f : 0.0f); }
    void connectionChanged (int from, int to, bool added) override { log ("connection", from, to, added ? 1.0f : 0.0f); }
    void levelChanged (int i, float v) override { mirror.level[(size_t) i] = v; log ("level", i, -1, v); }
    void panChanged (int i, float v) override { mirror.pan[(size_t) i] = v; log ("pan", i, -1, v); }
    void pitchChanged (int i, float v) override { mirror.pitch[(size_t) i] = v; log ("pitch", i, -1, v); }
    void masterMixChanged (float v) override { mirror.masterMix = v; log ("masterMix", -1, -1, v); }
    void masterPanChanged (float v) override { mirror.masterPan = v; log ("masterPan", -1, -1, v); }
    void paramChanged (int i, int p, float v) override { log ("param", i, p, v); }
    void settle() override { log ("settle", -1, -1, 0.0f); }

    int count (const juce::String& what, int index = -1) const
    {
        int n = 0;
        for (const auto& c : calls)
            n += (c.what == what && (index < 0 || c.a == index)) ? 1 : 0;
        return n;
    }

private:
    void log (const char* what, int a, int b, float v) { calls.push_back ({ what, a, b, v }); }
};

inline juce::Point<int> toInt (juce::Point<float> p)
{
    return p.roundToInt();
}
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>

// Records every area a window's peer paints, in the window's own coordinates. For each paint the
// peer asks the top-level component's look-and-feel for a graphics context clipped to the areas
// it repaints, so give this look-and-feel to a plain top-level holder around what is under test.
class PaintRecorder : public juce::LookAndFeel_V4
{
public:
    std::unique_ptr<juce::LowLevelGraphicsContext> createGraphicsContext (const juce::Image& image,
                                                                          juce::Point<int> origin,
                                                                          const juce::RectangleList<int>& clip) override
    {
        auto areas = clip;
        areas.offsetAll (-origin);
        for (const auto& r : areas)
            painted.push_back (r);
        ++paints;
        return juce::LookAndFeel_V4::createGraphicsContext (image, origin, clip);
    }

    void clear()
    {
        painted.clear();
        paints = 0;
    }

    // True when every painted area lies inside one of the given areas.
    bool allWithin (std::initializer_list<juce::Rectangle<int>> allowed) const
    {
        for (const auto& r : painted)
            if (std::none_of (allowed.begin(), allowed.end(), [&r] (const auto& a) { return a.contains (r); }))
                return false;
        return true;
    }

    // The same, leaving out paints of the whole window: an X server may ask for those (an
    // expose) at any moment, and they say nothing about what the component repainted.
    bool allWithinExceptExposes (std::initializer_list<juce::Rectangle<int>> allowed, juce::Rectangle<int> whole) const
    {
        for (const auto& r : painted)
            if (! r.contains (whole) && std::none_of (allowed.begin(), allowed.end(), [&r] (const auto& a) { return a.contains (r); }))
                return false;
        return true;
    }

    // Paints that were not of the whole window.
    int paintsExceptExposes (juce::Rectangle<int> whole) const
    {
        return (int) std::count_if (painted.begin(), painted.end(), [&whole] (const auto& r) { return ! r.contains (whole); });
    }

    juce::Rectangle<int> paintedBounds() const
    {
        juce::RectangleList<int> all;
        for (const auto& r : painted)
            all.add (r);
        return all.getBounds();
    }

    // Paints of the window's peer since the last clear.
    int paints = 0;
    std::vector<juce::Rectangle<int>> painted;
};

// A plain top-level window for a component under test, recording what its peer paints.
struct RecordingHolder : juce::Component
{
    explicit RecordingHolder (int width = 400, int height = 300)
    {
        setSize (width, height);
        setLookAndFeel (&recorder);
    }
    ~RecordingHolder() override { setLookAndFeel (nullptr); }

    PaintRecorder recorder;
};

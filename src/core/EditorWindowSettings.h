#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

#include <algorithm>
#include <atomic>

// How the window was last shown: its UI scale and which page of the synth controls it showed.
// Not parameters: the host never automates them, but they are saved with the session and the
// window takes them when it opens. Atomics, because a host may restore a session on any thread.
class EditorWindowSettings
{
public:
    enum Page
    {
        mainPage = 0,
        morePage = 1
    };

    static constexpr float minScale = 0.5f;
    static constexpr float maxScale = 2.0f;
    static constexpr const char* elementName = "EditorState";

    float getUiScale() const noexcept { return uiScale.load (std::memory_order_relaxed); }
    void setUiScale (float s) noexcept { uiScale.store (clampScale (s), std::memory_order_relaxed); }
    int getPage() const noexcept { return page.load (std::memory_order_relaxed); }
    void setPage (int p) noexcept { page.store (p == morePage ? morePage : mainPage, std::memory_order_relaxed); }

    static float clampScale (float s) noexcept { return s == s ? std::clamp (s, minScale, maxScale) : 1.0f; }

    // <EditorState uiScale="1.25" page="more"/>
    void writeTo (juce::XmlElement& e) const
    {
        e.setAttribute ("uiScale", (double) getUiScale());
        e.setAttribute ("page", getPage() == morePage ? "more" : "main");
    }

    // Missing or unreadable attributes keep what is there.
    void readFrom (const juce::XmlElement& e)
    {
        if (e.hasAttribute ("uiScale"))
        {
            const double s = e.getDoubleAttribute ("uiScale", (double) getUiScale());
            if (std::isfinite (s) && s > 0.0)
                setUiScale ((float) s);
        }
        if (e.hasAttribute ("page"))
        {
            const auto text = e.getStringAttribute ("page");
            if (text == "more")
                setPage (morePage);
            else if (text == "main")
                setPage (mainPage);
        }
    }

private:
    std::atomic<float> uiScale { 1.0f };
    std::atomic<int> page { mainPage };
};

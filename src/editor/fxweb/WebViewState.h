#pragma once

#include "editor/fxweb/FxParamTable.h"
#include "editor/fxweb/WebGeometry.h"
#include "sequencer/FxBankSnapshot.h"
#include "sequencer/MenuDescription.h"

#include <array>
#include <vector>

// Where the web's changes go: the view forwards them to its nine callbacks. The mix settings
// (enabled, level, pan, pitch, master mix and pan) are not kept here: they are read from the
// mirror that the operations are given, and a change is only ever reported, never written, so
// the owner of the mirror decides.
class WebChangeSink
{
public:
    virtual ~WebChangeSink() = default;
    virtual void enabledChanged (int index, bool enabled) = 0;
    virtual void connectionChanged (int from, int to, bool added) = 0;
    virtual void levelChanged (int index, float level) = 0;
    virtual void panChanged (int index, float pan) = 0;
    virtual void pitchChanged (int index, float semitones) = 0;
    virtual void masterMixChanged (float mix) = 0;
    virtual void masterPanChanged (float pan) = 0;
    virtual void paramChanged (int index, int param, float value) = 0;
    virtual void settle() = 0;
};

// The FX web view's own state and its gestures, without painting: connections, effect control
// values, locks, severity, hover, the drag in progress, the connection source and the ripples.
class WebViewState
{
public:
    static constexpr int numNodes = WebGeometry::numNodes;
    // The level a node gets when a click switches it on at level 0.
    static constexpr float startingLevel = 0.5f;

    struct Connection
    {
        int from;
        int to;
        float amount;
    };

    struct Ripple
    {
        int node;
        float radius;   // 0..1, from the level handle to the hub
    };

    enum class Drag { none, masterMix, masterPan, nodeLevel, nodePan };

    // What a mouse press asks of the view besides repainting.
    struct PressResult
    {
        bool repaint = false;
        int openPopupFor = -1;
    };

    // Lock menu ids: 1..12 toggle one effect.
    static constexpr int lockAllId = 100;
    static constexpr int unlockAllId = 101;

    // Ripples: one wave per lit node every 8 frames, growing by 0.04 a frame, at most 50.
    static constexpr int rippleEveryFrames = 8;
    static constexpr float rippleGrowth = 0.04f;
    static constexpr float rippleMinLevel = 0.1f;
    static constexpr size_t maxRipples = 50;

    static constexpr float levelSwitchesOnAbove = 0.01f;
    // A press on a node whose level handle covers it toggles the node if the mouse comes up
    // within this distance; moving further makes it a level drag.
    static constexpr float clickSlop = 3.0f;

    WebViewState();

    //==============================================================================
    // Gestures. Every one reads the current mix settings from `mirror`; the sink may change the
    // mirror while an operation runs, and the operations read it again where that matters.
    PressResult mouseDown (const WebGeometry& g, juce::Point<float> p, bool shift, bool rightButton,
                           const FxBankSnapshot& mirror, WebChangeSink& sink);
    // True when the view should repaint.
    bool mouseDrag (const WebGeometry& g, juce::Point<float> p, const FxBankSnapshot& mirror, WebChangeSink& sink);
    void mouseUp() { endDrag(); }
    // As above; a press on a covered node that never moved toggles the node. True: repaint.
    bool mouseUp (const FxBankSnapshot& mirror, WebChangeSink& sink);
    bool mouseMove (const WebGeometry& g, juce::Point<float> p, const FxBankSnapshot& mirror);
    bool mouseExit();

    // Ends any drag without a further change (mouse up, or the mirror was replaced under it).
    void endDrag();

    Drag getDrag() const { return drag; }
    int getDragNode() const { return dragNode; }
    int getConnectionSource() const { return connectionSource; }
    int getHoveredNode() const { return hoveredNode; }
    int getHoveredLevelNode() const { return hoveredLevelNode; }
    juce::Point<float> getMousePosition() const { return mousePosition; }

    //==============================================================================
    // Connections: a pair counts once, in either direction.
    const std::vector<Connection>& getConnections() const { return connections; }
    bool isConnected (int a, int b) const;
    // Shows the engine's wiring (after a restore or a preset load): pairs wired in either
    // direction stay or appear, the rest go.
    void syncConnections (const FxConnections& engine);

    // Effect control values (the popup's knobs write here as they move).
    float getParamValue (int index, int param) const;
    void setParamValue (int index, int param, float value);

    bool isLocked (int index) const { return WebGeometry::isValidNode (index) && locks[(size_t) index]; }
    void setLocked (int index, bool locked);
    MenuDescription getLockMenu() const;
    void lockMenuResult (int id);

    // FxRan severity, 1..5.
    int getSeverity() const { return severity; }
    void setSeverity (int s) { severity = juce::jlimit (1, 5, s); }

    //==============================================================================
    // The 33 ms frame: counts the frame, starts the ripples that are due and moves them all.
    void advanceFrame (const FxBankSnapshot& mirror);
    // A frame at rest: the pulses hold still and no ripple starts; those on their way go on.
    void advanceRipplesOnly();
    int getFrame() const { return frame; }
    const std::vector<Ripple>& getRipples() const { return ripples; }
    // Benchmarks and snapshots set up a busy web directly.
    void setRipples (std::vector<Ripple> r) { ripples = std::move (r); }

private:
    void toggle (int node, const FxBankSnapshot& mirror, WebChangeSink& sink);
    void editConnection (int node, const FxBankSnapshot& mirror, WebChangeSink& sink);
    void removeConnection (int a, int b);

    std::vector<Connection> connections;
    std::array<std::array<float, FxParamTable::numParams>, numNodes> params {};
    std::array<bool, numNodes> locks {};
    int severity = 1;

    int hoveredNode = -1;
    int hoveredLevelNode = -1;
    juce::Point<float> mousePosition;

    Drag drag = Drag::none;
    int dragNode = -1;
    int connectionSource = -1;
    // The level drag began on the node itself: a click until the mouse moves.
    bool pressMayToggle = false;
    juce::Point<float> pressPoint;

    std::vector<Ripple> ripples;
    int frame = 0;
};

/*
 * Turns mouse gestures on the web into reported changes. mouseDown hit-tests in priority order
 * (master mix handle, master pan handle, lit nodes' pan handles, level handles, nodes) and records
 * a drag. mouseDrag turns that drag into sink calls until mouseUp or endDrag clears it. The mix
 * settings are read from the mirror and only reported, while connections, control values, locks,
 * hover and ripples are kept here. Shift-clicks on nodes chain connections from a remembered
 * source. The frame counter starts ripples, and each ripple grows until it reaches the hub.
 */
#include "editor/fxweb/WebViewState.h"

namespace
{
// Copies the mirror's levels into a fixed-size array for the geometry's level-handle tests.
std::array<float, WebViewState::numNodes> levelsOf (const FxBankSnapshot& mirror)
{
    std::array<float, WebViewState::numNodes> l {};
    for (size_t i = 0; i < l.size(); ++i)
        l[i] = mirror.level[i];
    return l;
}

constexpr const char* lockedSuffix = " [LOCKED]";
}

// Each control starts at the table's initial value. Unlike setParamValue, this path does not
// clamp.
WebViewState::WebViewState()
{
    for (int i = 0; i < numNodes; ++i)
        for (int p = 0; p < FxParamTable::numParams; ++p)
            params[(size_t) i][(size_t) p] = FxParamTable::param (i, p).initial;
}

//==============================================================================
WebViewState::PressResult WebViewState::mouseDown (const WebGeometry& g, juce::Point<float> p, bool shift,
                                                   bool rightButton, const FxBankSnapshot& mirror, WebChangeSink& sink)
{
    mousePosition = p;

    // The master handles are tested first, so they win over any node or handle beneath them.
    if (g.hitsMixHandle (p, mirror.masterMix))
    {
        drag = Drag::masterMix;
        return { true, -1 };
    }
    if (g.hitsMasterPanHandle (p, mirror.masterPan))
    {
        drag = Drag::masterPan;
        return { true, -1 };
    }

    const bool plain = ! shift && ! rightButton;

    // Pan handles of lit nodes. With Shift or the right button a handle only ends the handle
    // tests, so the press falls through to the node under it.
    bool testLevelPoints = plain;
    for (int i = 0; i < numNodes; ++i)
    {
        // Only lit nodes have a pan handle that can be hit.
        if (! mirror.enabled[(size_t) i] || ! g.hitsNodePanHandle (p, i, mirror.level[(size_t) i], mirror.pan[(size_t) i]))
            continue;
        if (plain)
        {
            drag = Drag::nodePan;
            dragNode = i;
            return { true, -1 };
        }
        // A Shift or right-button press on a pan handle also skips the level handles and goes
        // straight to nodeAt.
        testLevelPoints = false;
        break;
    }

    if (testLevelPoints)
    {
        // levelPointAt gives -1 when no handle is under the point. A hit starts a level drag.
        const int levelNode = g.levelPointAt (p, levelsOf (mirror));
        if (levelNode >= 0)
        {
            drag = Drag::nodeLevel;
            dragNode = levelNode;
            // A handle at low level sits on its node and would swallow every click on it.
            pressMayToggle = g.nodeAt (p) == levelNode;
            pressPoint = p;
            return { true, -1 };
        }
    }

    const int node = g.nodeAt (p);
    if (node < 0)
    {
        // A press on empty space drops the pending source, so the next Shift-click starts a new
        // chain.
        connectionSource = -1;
        return { true, -1 };
    }

    if (shift)
    {
        editConnection (node, mirror, sink);
        return { true, -1 };
    }
    if (rightButton)
        return { false, node };

    toggle (node, mirror, sink);
    return { true, -1 };
}

// The first Shift-click sets the source. Each later click toggles the pair between the source and
// the clicked node, then makes that node the new source. So clicks on A, B and C wire A-B and then
// B-C. Clicking the source again changes nothing.
void WebViewState::editConnection (int node, const FxBankSnapshot& mirror, WebChangeSink& sink)
{
    if (connectionSource == node)
        return;

    if (connectionSource >= 0)
    {
        const int source = connectionSource;
        if (isConnected (source, node))
        {
            removeConnection (source, node);
            sink.connectionChanged (source, node, false);
        }
        else
        {
            // A new connection switches on each end that is unlit, before the connection itself is
            // reported.
            connections.push_back ({ source, node, 0.0f });
            for (int end : { source, node })
                if (! mirror.enabled[(size_t) end])
                    toggle (end, mirror, sink);
            sink.connectionChanged (source, node, true);
        }
    }
    connectionSource = node;
}

void WebViewState::toggle (int node, const FxBankSnapshot& mirror, WebChangeSink& sink)
{
    // Both values are read before enabledChanged, because the sink may change the mirror.
    const bool on = ! mirror.enabled[(size_t) node];
    const bool silent = mirror.level[(size_t) node] <= 0.0f;
    sink.enabledChanged (node, on);
    // Switched on at level 0 it would add nothing: it starts where it can be heard.
    if (on && silent)
        sink.levelChanged (node, startingLevel);
}

bool WebViewState::mouseDrag (const WebGeometry& g, juce::Point<float> p, const FxBankSnapshot& mirror, WebChangeSink& sink)
{
    mousePosition = p;
    if (pressMayToggle)
    {
        // While a press may still be a click, moves within clickSlop (3 px) of the press are
        // ignored and need no repaint. The first larger move turns the press into a level drag for
        // good.
        if (p.getDistanceFrom (pressPoint) < clickSlop)
            return false;
        pressMayToggle = false;
    }

    switch (drag)
    {
        case Drag::none:
            return false;

        case Drag::masterMix:
            sink.masterMixChanged (g.mixForDrag (p));
            return true;

        case Drag::masterPan:
            sink.masterPanChanged (g.masterPanForDrag (p));
            return true;

        case Drag::nodePan:
        {
            // The pan is measured against the node's level point at its current level.
            const auto l = g.levelPoint (dragNode, mirror.level[(size_t) dragNode]);
            sink.panChanged (dragNode, WebGeometry::nodePanForDrag (p, l));
            return true;
        }

        case Drag::nodeLevel:
        {
            // An empty result changes nothing but still repaints. A drag to 0.005 leaves an unlit
            // node off. Anything above 0.01 switches the node on before its level is reported.
            if (const auto level = g.levelForDrag (dragNode, p))
            {
                if (*level > levelSwitchesOnAbove && ! mirror.enabled[(size_t) dragNode])
                    sink.enabledChanged (dragNode, true);
                sink.levelChanged (dragNode, *level);
            }
            return true;
        }
    }
    return false;
}

void WebViewState::endDrag()
{
    drag = Drag::none;
    dragNode = -1;
    pressMayToggle = false;
}

bool WebViewState::mouseUp (const FxBankSnapshot& mirror, WebChangeSink& sink)
{
    const int node = dragNode;
    // The click is decided before endDrag clears dragNode and pressMayToggle.
    const bool click = pressMayToggle && drag == Drag::nodeLevel && WebGeometry::isValidNode (node);
    endDrag();
    if (click)
        toggle (node, mirror, sink);
    return click;
}

bool WebViewState::mouseMove (const WebGeometry& g, juce::Point<float> p, const FxBankSnapshot& mirror)
{
    mousePosition = p;
    const int node = g.nodeAt (p);
    const int levelNode = g.levelPointAt (p, levelsOf (mirror));
    const bool changed = node != hoveredNode || levelNode != hoveredLevelNode;
    hoveredNode = node;
    hoveredLevelNode = levelNode;
    // The hover box follows the mouse while it is over something.
    return changed || node >= 0 || levelNode >= 0;
}

bool WebViewState::mouseExit()
{
    hoveredNode = -1;
    hoveredLevelNode = -1;
    // Always repaint, so that the hover box disappears.
    return true;
}

//==============================================================================
bool WebViewState::isConnected (int a, int b) const
{
    for (const auto& c : connections)
        if ((c.from == a && c.to == b) || (c.from == b && c.to == a))
            return true;
    return false;
}

// First drops the pairs the engine no longer wires in either direction, and any pair with an
// invalid index. Then it adds the missing pairs. Pairs that stay keep their direction and amount.
void WebViewState::syncConnections (const FxConnections& engine)
{
    auto wired = [&engine] (int a, int b) {
        return WebGeometry::isValidNode (a) && WebGeometry::isValidNode (b)
            && (engine[(size_t) a][(size_t) b] || engine[(size_t) b][(size_t) a]);
    };
    connections.erase (std::remove_if (connections.begin(), connections.end(),
                                       [&wired] (const Connection& c) { return ! wired (c.from, c.to); }),
                       connections.end());
    for (int a = 0; a < numNodes; ++a)
        for (int b = a + 1; b < numNodes; ++b)
            if (wired (a, b) && ! isConnected (a, b))
                connections.push_back ({ engine[(size_t) a][(size_t) b] ? a : b, engine[(size_t) a][(size_t) b] ? b : a, 0.0f });
}

void WebViewState::removeConnection (int a, int b)
{
    connections.erase (std::remove_if (connections.begin(), connections.end(),
                                       [a, b] (const Connection& c) {
                                           return (c.from == a && c.to == b) || (c.from == b && c.to == a);
                                       }),
                       connections.end());
}

float WebViewState::getParamValue (int index, int param) const
{
    // Out-of-range indices read 0 rather than past the array.
    if (! WebGeometry::isValidNode (index) || param < 0 || param >= FxParamTable::numParams)
        return 0.0f;
    return params[(size_t) index][(size_t) param];
}

void WebViewState::setParamValue (int index, int param, float value)
{
    if (! WebGeometry::isValidNode (index) || param < 0 || param >= FxParamTable::numParams)
        return;
    const auto& range = FxParamTable::param (index, param);
    // Values are clamped to the control's range, so a reader may see a value other than the one
    // written.
    params[(size_t) index][(size_t) param] = juce::jlimit (range.min, range.max, value);
}

void WebViewState::setLocked (int index, bool locked)
{
    if (WebGeometry::isValidNode (index))
        locks[(size_t) index] = locked;
}

MenuDescription WebViewState::getLockMenu() const
{
    MenuDescription menu;
    for (const auto& n : WebGeometry::nodes())
    {
        const bool locked = isLocked (n.index);
        // The item id is the index plus 1, which lockMenuResult undoes.
        menu.add (juce::String (n.label) + (locked ? lockedSuffix : ""), n.index + 1, locked);
    }
    menu.addSeparator();
    menu.add ("Lock All", lockAllId);
    menu.add ("Unlock All", unlockAllId);
    return menu;
}

void WebViewState::lockMenuResult (int id)
{
    // Ids 1..numNodes flip one lock, and the two ids for all set every lock. Any other id, such as
    // 0, changes nothing.
    if (id >= 1 && id <= numNodes)
        setLocked (id - 1, ! isLocked (id - 1));
    else if (id == lockAllId || id == unlockAllId)
        locks.fill (id == lockAllId);
}

//==============================================================================
void WebViewState::advanceFrame (const FxBankSnapshot& mirror)
{
    ++frame;
    // Every 8th frame, each lit node above level 0.1 adds a ripple at radius 0. The step below
    // grows it to 0.04 in the same frame.
    if (frame % rippleEveryFrames == 0)
        for (int i = 0; i < numNodes; ++i)
            if (mirror.enabled[(size_t) i] && mirror.level[(size_t) i] > rippleMinLevel)
                ripples.push_back ({ i, 0.0f });
    advanceRipplesOnly();
}

void WebViewState::advanceRipplesOnly()
{
    for (auto& r : ripples)
        r.radius += rippleGrowth;

    // A ripple is removed once its radius reaches 1, at the hub, after about 25 frames of growth.
    ripples.erase (std::remove_if (ripples.begin(), ripples.end(), [] (const Ripple& r) { return r.radius >= 1.0f; }),
                   ripples.end());

    // Ripples are appended in order, so dropping from the front keeps the 50 newest.
    if (ripples.size() > maxRipples)
        ripples.erase (ripples.begin(), ripples.begin() + (std::ptrdiff_t) (ripples.size() - maxRipples));
}

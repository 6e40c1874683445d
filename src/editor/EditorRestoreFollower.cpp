// How the open window follows a change of state it did not make itself: a restored session, a
// preset file, a factory preset or host program, a scene or a pattern-tool undo. Controls with
// an attachment follow their parameters on their own; this covers the rest.
#include "editor/PluginEditor.h"

#include "core/Parameters.h"
#include "core/PluginProcessor.h"

namespace
{
constexpr juce::uint32 keyLockOnColour = 0xffd4af37;
constexpr juce::uint32 keyLockOffColour = 0xff555555;
constexpr juce::uint32 keyLockText = 0xff000000;
}

void ZelvoraAudioProcessorEditor::followKnobModes()
{
    // Whatever sets a mode parameter (a restore, a preset, a program, the host), the knob is
    // rebound to what it now selects; the attachment calls back on the message thread.
    auto follow = [this] (const juce::String& modeId, bool low) {
        auto* mode = parameterTree.getParameter (modeId);
        jassert (mode != nullptr);
        auto attachment = std::make_unique<juce::ParameterAttachment> (*mode, [this, low] (float) {
            if (low)
                applyLpKnobMode();
            else
                applyHpKnobMode();
        });
        return attachment;
    };
    lpModeFollower = follow (ParamIDs::lpKnobMonoStereoMode, true);
    hpModeFollower = follow (ParamIDs::hpKnobMonoStereoMode, false);
}

void ZelvoraAudioProcessorEditor::refreshAfterRestore()
{
    applyLpKnobMode();
    applyHpKnobMode();
    refreshKeyLockLook();
    refreshProcessorSwitches();

    // The window settings come with a restored session too.
    if (zelvora.editorWindow.getPage() != page)
        showPage (zelvora.editorWindow.getPage());
    if (const float s = EditorWindowSettings::clampScale (zelvora.editorWindow.getUiScale()); s != uiScale)
    {
        uiScale = s;
        applyScaleTransform();
    }
    repaint();
}

void ZelvoraAudioProcessorEditor::refreshKeyLockLook()
{
    // One look for the lock whatever set it: gold while locked, dark grey while not.
    const bool locked = model.getKeyLock().enabled;
    keyLockButton.setButtonText (locked ? "Locked" : "Lock");
    keyLockButton.setColour (juce::TextButton::buttonColourId, juce::Colour (locked ? keyLockOnColour : keyLockOffColour));
    keyLockButton.setColour (juce::TextButton::textColourOffId, juce::Colour (keyLockText));
    keyLockButton.setColour (juce::TextButton::textColourOnId, juce::Colour (keyLockText));
}

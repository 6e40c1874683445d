#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

#include "support/BareXServer.h"

// One message manager for the whole run: components and timers need it, and shutting the
// framework down between tests would leave the desktop half torn down. The run also gets a home
// folder of its own, so presets and diagnostics never touch the user's.
namespace
{
class EditorTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("zelvora-editor-tests", "", false);
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        atoms = std::make_unique<BareXServerAtoms>();
        juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    void TearDown() override
    {
        juce.reset();
        atoms.reset();
        home.deleteRecursively();
    }

private:
    juce::File home;
    std::unique_ptr<BareXServerAtoms> atoms;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new EditorTestEnvironment());
}

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

// One message manager for the whole run: components and timers need it, and shutting the
// framework down between tests would leave the desktop half torn down.
namespace
{
class EditorTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new EditorTestEnvironment());
}

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The CLAP build's processor when the CLAP wrapper is the one creating the plug-in, else null.
juce::AudioProcessor* createClapProcessorWhenBuildingClap();

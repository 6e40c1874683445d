// zelvora-render: renders ZELVORA offline into a WAV file.
#include <iostream>

#include "OfflineRenderer.h"

// Exit codes: 0 for help or success, 2 for a bad command line (usage is printed too), 1 for a
// failed render.
int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // Help is checked before parsing, so it wins even when other arguments are invalid.
    if (args.contains ("--help") || args.contains ("-h"))
    {
        std::cout << RenderOptions::usage() << std::endl;
        return 0;
    }

    juce::String error;
    const auto options = RenderOptions::parse (args, error);
    if (! options)
    {
        std::cerr << "zelvora-render: " << error << "\n" << RenderOptions::usage() << std::endl;
        return 2;
    }

    const auto failure = OfflineRenderer (*options).run();
    if (failure.isNotEmpty())
    {
        std::cerr << "zelvora-render: " << failure << std::endl;
        return 1;
    }
    return 0;
}

#include <gtest/gtest.h>

#include "ClapSession.h"

namespace
{
// The window opens through the CLAP's GUI calls at its own size and closes again, on the main
// thread; nothing of it is needed for what is heard or saved.
using namespace claptest;

TEST (ClapWindow, OpensAtItsSizeAndCloses)
{
    Host host;
    Instance clap (host);
    ASSERT_TRUE (clap.ok());
    const auto* gui = clap.extension<clap_plugin_gui> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    EXPECT_TRUE (gui->is_api_supported (clap.get(), CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->is_api_supported (clap.get(), CLAP_WINDOW_API_X11, true));
    const auto before = clap.saveState();
    ASSERT_TRUE (gui->create (clap.get(), CLAP_WINDOW_API_X11, false));
    uint32_t width = 0, height = 0;
    EXPECT_TRUE (gui->get_size (clap.get(), &width, &height));
    EXPECT_EQ (width, 1000u);
    EXPECT_EQ (height, 850u);
    for (int i = 0; i < 5; ++i)
        clap.idle();
    gui->destroy (clap.get());
    const auto after = clap.saveState();
    const auto saved = document (before.data(), before.size()), savedAfter = document (after.data(), after.size());
    ASSERT_NE (saved, nullptr);
    EXPECT_TRUE (saved->isEquivalentTo (savedAfter.get(), false));
    EXPECT_TRUE (host.violations().empty()) << host.violations().front();
}
}

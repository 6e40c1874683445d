#include <gtest/gtest.h>

#include "Lv2Lilv.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <dlfcn.h>

// The bundle's window opened as an LV2 host opens it, inside a host window, with the host's
// write function: a value the plug-in changes reaches the host as a port write, and the host
// taking it back does not undo a later change.
namespace
{
using namespace lv2test;

class HostUi
{
public:
    explicit HostUi (Instance& instance)
    {
        const auto library = juce::File (ZELVORA_LV2_PATH).getChildFile ("libZELVORA.so");
        handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        auto getDescriptor = handle != nullptr ? reinterpret_cast<const LV2UI_Descriptor* (*) (uint32_t)> (dlsym (handle, "lv2ui_descriptor"))
                                               : nullptr;
        descriptor = getDescriptor != nullptr ? getDescriptor (0) : nullptr;
        if (descriptor == nullptr)
            return;

        // A bare X window as the host's, made through libX11 as a host would make it.
        x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (x11 == nullptr)
            return;
        auto openDisplay = reinterpret_cast<void* (*) (const char*)> (dlsym (x11, "XOpenDisplay"));
        auto defaultRoot = reinterpret_cast<unsigned long (*) (void*)> (dlsym (x11, "XDefaultRootWindow"));
        auto createWindow = reinterpret_cast<unsigned long (*) (void*, unsigned long, int, int, unsigned, unsigned, unsigned, unsigned long, unsigned long)> (dlsym (x11, "XCreateSimpleWindow"));
        closeDisplay = reinterpret_cast<int (*) (void*)> (dlsym (x11, "XCloseDisplay"));
        // As a desktop host does: a bare X server has no window manager, and properties that name
        // one (which JUCE sets on its windows) are refused; that is no failure of the window.
        ignoreErrors = reinterpret_cast<void* (*) (int (*) (void*, void*))> (dlsym (x11, "XSetErrorHandler"));
        ignoreErrors ([] (void*, void*) { return 0; });
        display = openDisplay (nullptr);
        if (display == nullptr)
            return;
        window = createWindow (display, defaultRoot (display), 0, 0, 1000, 850, 0, 0, 0);
        reinterpret_cast<int (*) (void*)> (dlsym (x11, "XFlush")) (display);
        instanceAccess = { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance.get()) };
        parentFeature = { LV2_UI__parent, reinterpret_cast<void*> (window) };
        const LV2_Feature* features[] = { instance.urid(), &instanceAccess, &parentFeature, &idleFeature, nullptr };
        LV2UI_Widget widget = nullptr;
        ui = descriptor->instantiate (descriptor, pluginUri, (juce::File (ZELVORA_LV2_PATH).getFullPathName() + "/").toRawUTF8(),
                                      &HostUi::write, this, &widget, features);
        idleInterface = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
        ignoreErrors ([] (void*, void*) { return 0; });
    }

    ~HostUi()
    {
        if (ui != nullptr)
            descriptor->cleanup (ui);
        if (display != nullptr)
            closeDisplay (display);
        if (x11 != nullptr)
            dlclose (x11);
        if (handle != nullptr)
            dlclose (handle);
    }

    bool ok() const { return ui != nullptr && idleInterface != nullptr; }

    // The host's idle calls; returns what the window wrote meanwhile, by port.
    std::map<uint32_t, float> idle (int times = 3)
    {
        ignoreErrors ([] (void*, void*) { return 0; });
        written.clear();
        for (int i = 0; i < times; ++i)
            idleInterface->idle (ui);
        return written;
    }

    // What the host tells the window about a port.
    void portEvent (uint32_t port, float value) { descriptor->port_event (ui, port, sizeof (float), 0, &value); }

private:
    static void write (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
    {
        if (protocol == 0 && size == sizeof (float))
            static_cast<HostUi*> (controller)->written[port] = *static_cast<const float*> (buffer);
    }

    void* handle = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    LV2UI_Handle ui = nullptr;
    void* x11 = nullptr;
    void* display = nullptr;
    int (*closeDisplay) (void*) = nullptr;
    void* (*ignoreErrors) (int (*) (void*, void*)) = nullptr;
    unsigned long window = 0;
    LV2_Feature instanceAccess {}, parentFeature {};
    LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
    std::map<uint32_t, float> written;
};

uint32_t portIndex (const char* symbol) { return lv2().port (symbol)->index; }

TEST (Lv2Ui, TellsTheHostOfValuesThePluginChanges)
{
    ASSERT_NE (lv2().plugin, nullptr);
    Instance instance;
    ASSERT_TRUE (instance.ok());
    instance.run();
    HostUi ui (instance);
    ASSERT_TRUE (ui.ok());
    EXPECT_TRUE (ui.idle().empty()) << "nothing changed, nothing to tell";

    // The plug-in moves the cutoff itself (controller 1 at its top); the window tells the host.
    instance.run ({ juce::MidiMessage::controllerEvent (1, 1, 127) });
    auto written = ui.idle();
    ASSERT_EQ (written.count (portIndex ("cutoff")), 1u);
    EXPECT_NEAR (written[portIndex ("cutoff")], 20000.0f, 0.5f);
    EXPECT_EQ (written.size(), 1u);
    EXPECT_TRUE (ui.idle().empty()) << "each change is told once";

    // The plug-in moves on before the host's port takes the written value: that late echo does
    // not undo the newer value (a knob still being dragged would jump back).
    instance.run ({ juce::MidiMessage::controllerEvent (1, 1, 0) });
    instance.port ("cutoff") = written[portIndex ("cutoff")];
    ui.portEvent (portIndex ("cutoff"), written[portIndex ("cutoff")]);
    instance.runBlocks (2);
    EXPECT_NEAR (instance.savedParameters().at ("cutoff"), 20.0f, 0.01f);
    written = ui.idle();
    ASSERT_EQ (written.count (portIndex ("cutoff")), 1u);
    EXPECT_NEAR (written[portIndex ("cutoff")], 20.0f, 0.01f);

    // A change that comes from the host's own port is not told back.
    instance.port ("resonance") = 3.0f;
    instance.run();
    EXPECT_NEAR (instance.savedParameters().at ("resonance"), 3.0f, 1.0e-4f);
    EXPECT_EQ (ui.idle().count (portIndex ("resonance")), 0u);
}
} // namespace

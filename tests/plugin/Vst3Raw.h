/*
 * Opens a VST3 bundle's Linux shared library with dlopen and builds one processor component and
 * one edit controller from its factory. The constructor initialises both and connects them through
 * their connection points. The destructor undoes these steps in reverse order: disconnect,
 * release, terminate, release the factory, call ModuleExit, dlclose. Any failed step makes the
 * constructor return early and leaves the remaining pointers null, so isLoaded() must be checked
 * before the accessors, which dereference without checks.
 */
#pragma once

#include <juce_core/juce_core.h>

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <dlfcn.h>

#include <string>
#include <vector>

// The built ZELVORA.vst3 as a VST3 host sees it, below JUCE's hosting layer (which regroups the
// parameters and hides their flags): its own component and controller, connected to each other,
// asked directly for parameter infos, value strings, units and program lists.
class Vst3Raw
{
public:
    explicit Vst3Raw (const juce::File& bundle)
    {
        // For a bundle named ZELVORA.vst3 this resolves to
        // ZELVORA.vst3/Contents/x86_64-linux/ZELVORA.so.
        const auto so = bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
        handle = dlopen (so.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        // ModuleEntry is optional; entered keeps its result so that ModuleExit is only called
        // after an entry that succeeded.
        if (auto entry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry")))
            entered = entry (handle);
        auto getFactory = reinterpret_cast<Steinberg::IPluginFactory* (*) ()> (dlsym (handle, "GetPluginFactory"));
        if (getFactory == nullptr || (factory = getFactory()) == nullptr)
            return;

        Steinberg::PClassInfo info;
        std::string componentCid, controllerCid;
        // If more than one class has the same category, the last one found wins.
        for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
        {
            if (factory->getClassInfo (i, &info) != Steinberg::kResultOk)
                continue;
            if (std::string (info.category) == kVstAudioEffectClass)
                componentCid.assign (info.cid, sizeof (Steinberg::TUID));
            if (std::string (info.category) == kVstComponentControllerClass)
                controllerCid.assign (info.cid, sizeof (Steinberg::TUID));
        }
        if (componentCid.empty() || controllerCid.empty())
            return;

        factory->createInstance (componentCid.data(), Steinberg::Vst::IComponent::iid, (void**) &component);
        factory->createInstance (controllerCid.data(), Steinberg::Vst::IEditController::iid, (void**) &controller);
        if (component == nullptr || controller == nullptr)
            return;
        // Both are initialised with no host context.
        component->initialize (nullptr);
        controller->initialize (nullptr);
        component->queryInterface (Steinberg::Vst::IConnectionPoint::iid, (void**) &componentPoint);
        controller->queryInterface (Steinberg::Vst::IConnectionPoint::iid, (void**) &controllerPoint);
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            // Each side is connected to the other, so messages can pass in both directions.
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }
        // This can leave units null without failing the constructor; isLoaded() reports that case
        // as not loaded.
        controller->queryInterface (Steinberg::Vst::IUnitInfo::iid, (void**) &units);
    }

    ~Vst3Raw()
    {
        if (units != nullptr)
            units->release();
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        // Both connection points are released only after disconnecting, and before the objects
        // they came from are terminated.
        for (auto* point : { componentPoint, controllerPoint })
            if (point != nullptr)
                point->release();
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
        if (factory != nullptr)
            factory->release();
        // dlsym needs a valid handle here; entered can only be true after dlopen succeeded.
        if (entered)
            if (auto exit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
                exit();
        if (handle != nullptr)
            dlclose (handle);
    }

    // edit(), processorComponent() and unitInfo() dereference their pointers directly, so they are
    // only valid while this returns true.
    bool isLoaded() const { return controller != nullptr && component != nullptr && units != nullptr; }

    Steinberg::Vst::IEditController& edit() { return *controller; }
    Steinberg::Vst::IComponent& processorComponent() { return *component; }

    Steinberg::PFactoryInfo factoryInfo() const
    {
        Steinberg::PFactoryInfo info {};
        if (factory != nullptr)
            factory->getFactoryInfo (&info);
        return info;
    }
    Steinberg::Vst::IUnitInfo& unitInfo() { return *units; }

    std::vector<Steinberg::Vst::ParameterInfo> parameters()
    {
        std::vector<Steinberg::Vst::ParameterInfo> result;
        // The result of getParameterInfo is ignored; an index that fails leaves its entry
        // zero-filled.
        for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Steinberg::Vst::ParameterInfo info {};
            controller->getParameterInfo (i, info);
            result.push_back (info);
        }
        return result;
    }

    juce::String valueString (Steinberg::Vst::ParamID id, double normalised)
    {
        // The buffer is zero-filled first, so a failed lookup still gives a terminated string.
        Steinberg::Vst::String128 text {};
        controller->getParamStringByValue (id, normalised, text);
        return toString (text);
    }

    static juce::String toString (const Steinberg::Vst::String128 text)
    {
        // String128 holds 16-bit UTF-16 units; they are reinterpreted as JUCE's UTF-16 character
        // type and read up to the terminating zero.
        return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
    }

private:
    void* handle = nullptr;
    bool entered = false;
    // Each non-null interface pointer below holds one reference that the destructor releases.
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
    Steinberg::Vst::IUnitInfo* units = nullptr;
};

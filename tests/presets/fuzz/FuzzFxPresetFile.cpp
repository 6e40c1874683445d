// libFuzzer target: the FX preset reader. Whatever the bytes, the settings read are within their
// limits and survive a write and a read unchanged.
#include "FuzzInvariants.h"
#include "presets/FxPresetFile.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto fx = FxPresetFile::fromBytes (data, size);
    FuzzInvariants::require (fx.has_value() == (size >= FxPresetFile::fileSize), "short files are ignored");
    if (! fx.has_value())
        return 0;

    FuzzInvariants::checkFx (*fx);
    const auto bytes = FxPresetFile::toBytes (*fx);
    FuzzInvariants::require (bytes.getSize() == FxPresetFile::fileSize, "written size");
    const auto again = FxPresetFile::fromBytes (bytes.getData(), bytes.getSize());
    FuzzInvariants::require (again.has_value() && *again == *fx, "write and read back");
    return 0;
}

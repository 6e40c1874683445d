/*
 * Converts the FX web's mix settings to and from a fixed 1516-byte image, and writes or reads that
 * image as a file. toBytes puts each value at a fixed offset and fromBytes reads the same offsets
 * back, clamping each value. save and load add the file handling around them. The two directions
 * agree only through the shared offset constants below, so moving one offset moves that field for
 * both writing and reading.
 */
#include "presets/FxPresetFile.h"

#include "presets/SafeFileWriter.h"
#include <cmath>
#include <cstring>

namespace
{
constexpr size_t masterMixOffset = 0;
constexpr size_t masterPanOffset = 4;
constexpr size_t reservedFlagOffset = 8;
constexpr size_t effectsOffset = 12;
// Each effect record takes 16 bytes: the enabled byte at 0, three zero padding bytes, then the
// mix, pan and pitch floats at 4, 8 and 12. For example, effect 3 starts at byte 12 + 16 × 3 = 60.
constexpr size_t effectStride = 16;
constexpr size_t effectMixOffset = 4;
constexpr size_t effectPanOffset = 8;
constexpr size_t effectPitchOffset = 12;
constexpr size_t reservedBlocksOffset = 204;
constexpr size_t reservedBlockSize = 164;
constexpr int numReservedBlocks = 8;
constexpr float reservedBlockMarker = 1.0f;
constexpr float defaultMasterMix = 1.0f;

// The layout is fixed at compile time: 12 + 16 × 12 = 204 holds only with twelve effects, and 204
// + 164 × 8 = 1516 must equal fileSize.
static_assert (reservedBlocksOffset == effectsOffset + effectStride * FxBankSnapshot::numEffects);
static_assert (reservedBlocksOffset + reservedBlockSize * numReservedBlocks == FxPresetFile::fileSize);

void putFloat (juce::uint8* bytes, size_t offset, float value)
{
    // The float's bit pattern is written lowest byte first, so the file reads the same on hosts of
    // either byte order.
    juce::uint32 bits;
    std::memcpy (&bits, &value, sizeof (bits));
    for (size_t k = 0; k < 4; ++k)
        bytes[offset + k] = (juce::uint8) (bits >> (8 * k));
}

float getFloat (const juce::uint8* bytes, size_t offset, float defaultValue, float minValue, float maxValue)
{
    const auto bits = juce::ByteOrder::littleEndianInt (bytes + offset);
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    // A value out of range is clamped, not refused: a stored mix of 1.7 reads as 1.0, while a NaN
    // reads as defaultValue.
    return std::isfinite (value) ? juce::jlimit (minValue, maxValue, value) : defaultValue;
}
}

juce::MemoryBlock FxPresetFile::toBytes (const FxBankSnapshot& s)
{
    // The block starts zero-filled, so the padding and the unwritten rest of each reserved block
    // stay zero.
    juce::MemoryBlock block (fileSize, true);
    auto* bytes = static_cast<juce::uint8*> (block.getData());

    putFloat (bytes, masterMixOffset, s.masterMix);
    putFloat (bytes, masterPanOffset, s.masterPan);
    bytes[reservedFlagOffset] = 0;
    for (size_t i = 0; i < (size_t) FxBankSnapshot::numEffects; ++i)
    {
        const size_t at = effectsOffset + effectStride * i;
        bytes[at] = s.enabled[i] ? 1 : 0;
        putFloat (bytes, at + effectMixOffset, s.level[i]);
        putFloat (bytes, at + effectPanOffset, s.pan[i]);
        putFloat (bytes, at + effectPitchOffset, s.pitch[i]);
    }
    for (size_t k = 0; k < (size_t) numReservedBlocks; ++k)
        putFloat (bytes, reservedBlocksOffset + reservedBlockSize * k, reservedBlockMarker);
    return block;
}

std::optional<FxBankSnapshot> FxPresetFile::fromBytes (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes < fileSize)
        return std::nullopt;

    const auto* bytes = static_cast<const juce::uint8*> (data);
    FxBankSnapshot s;
    // Only master mix falls back to 1; every other field falls back to 0. The reserved flag and
    // blocks are never read.
    s.masterMix = getFloat (bytes, masterMixOffset, defaultMasterMix, 0.0f, 1.0f);
    s.masterPan = getFloat (bytes, masterPanOffset, 0.0f, -1.0f, 1.0f);
    for (size_t i = 0; i < (size_t) FxBankSnapshot::numEffects; ++i)
    {
        const size_t at = effectsOffset + effectStride * i;
        // Any nonzero byte counts as enabled.
        s.enabled[i] = bytes[at] != 0;
        s.level[i] = getFloat (bytes, at + effectMixOffset, 0.0f, 0.0f, 1.0f);
        s.pan[i] = getFloat (bytes, at + effectPanOffset, 0.0f, -1.0f, 1.0f);
        s.pitch[i] = getFloat (bytes, at + effectPitchOffset, 0.0f, -FxBankSnapshot::maxPitch, FxBankSnapshot::maxPitch);
    }
    return s;
}

juce::File FxPresetFile::withExtension (const juce::File& file)
{
    // "Dub" becomes "Dub.zelvorafx" in the same folder.
    return file.hasFileExtension (extension) ? file : file.getSiblingFile (file.getFileName() + extension);
}

bool FxPresetFile::save (const juce::File& file, const FxBankSnapshot& settings)
{
    const auto bytes = toBytes (settings);
    return SafeFileWriter::replaceWithData (withExtension (file), bytes.getData(), bytes.getSize());
}

std::optional<FxBankSnapshot> FxPresetFile::load (const juce::File& file)
{
    if (! file.existsAsFile())
        return std::nullopt;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return std::nullopt;

    std::array<juce::uint8, fileSize> bytes {};
    // A shorter file fails here, and nothing past fileSize is ever read.
    if (in.read (bytes.data(), (int) fileSize) != (int) fileSize)
        return std::nullopt;
    return fromBytes (bytes.data(), bytes.size());
}

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

#include "sequencer/FxBankSnapshot.h"
#include "sequencer/SeqStep.h"

class ZelvoraAudioProcessor;

// Reading stored XML that may come from anywhere: a host's session, a file picked from disk,
// bytes from a crashed write. The framework's parser recurses once per nesting level, expands DTD
// entities recursively and pools every distinct name for good, so documents are checked before
// they reach it: malformed UTF-8, too large, too deep, too many elements, attributes or distinct
// names, or a DTD, and the document is treated as unreadable. Attributes are read with defaults: text that is not a
// number reads as 0 (as the framework's var conversions do), NaN and infinities read as the default.
namespace StoredXml
{
    inline constexpr size_t maxDocumentBytes = 4 * 1024 * 1024;
    inline constexpr int maxDepth = 64;
    inline constexpr int maxElements = 50000;
    inline constexpr int maxAttributes = 200000;
    inline constexpr int maxDistinctNames = 4096;

    // True when the text (up to its first zero byte) is well-formed UTF-8, stays within the limits
    // above and has no DTD.
    bool isWithinLimits (const char* text, size_t numBytes);

    // Parses UTF-8 text (a leading byte-order mark is skipped); nothing when it is over the limits
    // or does not parse.
    std::unique_ptr<juce::XmlElement> parse (const void* data, size_t numBytes);

    // The framework's binary envelope (magic, little-endian length, text): nothing unless the data
    // is longer than 8 bytes, starts with the magic and carries a non-zero length.
    std::unique_ptr<juce::XmlElement> parseBinaryEnvelope (const void* data, int sizeInBytes);

    int readInt (const juce::XmlElement& e, const char* name, int defaultValue);
    int readInt (const juce::XmlElement& e, const char* name, int defaultValue, int minValue, int maxValue);
    double readDouble (const juce::XmlElement& e, const char* name, double defaultValue);
    // As a float: values a float cannot hold read as the default too.
    float readFloat (const juce::XmlElement& e, const char* name, float defaultValue);
    float readFloat (const juce::XmlElement& e, const char* name, float defaultValue, float minValue, float maxValue);
    bool readFlag (const juce::XmlElement& e, const char* name, bool defaultValue);

    // For each index 0..N-1, the first child element (of any type) whose "index" attribute equals it;
    // children without an "index" are passed over.
    template <size_t N>
    std::array<const juce::XmlElement*, N> childrenByIndex (const juce::XmlElement& parent)
    {
        std::array<const juce::XmlElement*, N> found {};
        for (auto* child : parent.getChildIterator())
        {
            if (! child->hasAttribute ("index"))
                continue;
            const int i = readInt (*child, "index", -1);
            if (i >= 0 && i < (int) N && found[(size_t) i] == nullptr)
                found[(size_t) i] = child;
        }
        return found;
    }

    // The eleven stored fields of a "Step" element, each limited to its legal range (damaged values
    // such as a stutter count in the millions would otherwise reach the step player as they are);
    // an unknown behaviour stays unknown. The step's other fields are left alone.
    void readStepFields (const juce::XmlElement& e, SeqStep& step);
    // Writes "index" and the eleven fields as attributes, in their stored order.
    void writeStepFields (juce::XmlElement& e, const SeqStep& step, int index);

    // "Connection" children (from, to) of an "FXWeb" element, one per wired source -> target.
    // Reading ignores indices outside 0..11 and a node wired to itself.
    void writeConnections (juce::XmlElement& web, const FxConnections& connections);
    FxConnections readConnections (const juce::XmlElement& web);

    // The first child that holds a parameter tree: of type "PARAMETERS" (older documents) or of
    // the tree's own type.
    const juce::XmlElement* findParameterElement (const juce::XmlElement& parent,
                                                  const juce::AudioProcessorValueTreeState& tree);

    // A parameter state made from a stored one: for each parameter of the tree, the first child
    // with its "id" gives the value; anything else (unknown ids, nested junk, values that are not
    // finite numbers) is left out, so those parameters take their defaults.
    juce::ValueTree sanitisedParameterState (const juce::XmlElement& stored,
                                             const juce::AudioProcessorValueTreeState& tree);

    // The normalised value each parameter takes from a stored (sanitised) parameter state, as the
    // whole tree: a parameter listed with a readable value takes that value, every other its
    // default.
    void forEachStoredValue (const juce::ValueTree& stored, const juce::AudioProcessorValueTreeState& tree,
                             const std::function<void (juce::RangedAudioParameter&, float)>& use);

    // Sets them through the parameter objects, never by replacing the tree's state, so a host
    // may save the session on its own thread meanwhile.
    void applyParameterState (const juce::ValueTree& stored, juce::AudioProcessorValueTreeState& tree);
}

// The document the host stores in its session: the parameter tree, the sequencer's settings and
// patterns, the FX web's settings and wiring, the output switches, the per-bank FX sets and the
// knob automation banks, inside the framework's binary XML envelope (layout in SessionState.cpp).
// Both operations hold the sequencer state's lock while they touch it and the FX snapshot, so a
// host may call them on any thread while the editor's sequencer model pushes and refreshes.
class SessionState
{
public:
    static constexpr int version = 4;
    // Documents without a "version" are read as the first version that wrote one.
    static constexpr int oldestVersion = 3;

    static void write (ZelvoraAudioProcessor& processor, juce::MemoryBlock& destination);
    static void read (ZelvoraAudioProcessor& processor, const void* data, int sizeInBytes);

    // The document, and the same as a value tree.
    static std::unique_ptr<juce::XmlElement> createXml (ZelvoraAudioProcessor& processor);
    static juce::ValueTree createDocument (ZelvoraAudioProcessor& processor);
};

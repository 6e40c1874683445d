/*
 * Turns the embedded preset files into a sorted, read-only list of named entries, and serves each
 * entry's document and description. The constructor splits every path into category and name and
 * sorts once; nothing changes the entries afterwards. Documents are inflated and parsed anew on
 * every request. Descriptions are built for all entries together on the first getInfo call.
 */
#include "presets/FactoryLibrary.h"

#include "core/SessionState.h"
#include "presets/FactoryPresetData.h"
#include "presets/PresetDocument.h"

#include <algorithm>
#include <mutex>

namespace
{
constexpr const char* programSeparator = ": ";

// Sort key: an empty category ranks -1, so Init (Zero) comes first. Listed categories take their
// position, and any unlisted category shares the rank after the last, where the categories are
// then ordered by name.
int categoryRank (const juce::String& category)
{
    if (category.isEmpty())
        return -1;   // "Init (Zero)" leads
    const int rank = PresetInfo::factoryCategories().indexOf (category);
    return rank >= 0 ? rank : PresetInfo::factoryCategories().size();
}

std::vector<PresetInfo>& infoTable()
{
    static std::vector<PresetInfo> infos;
    return infos;
}
}

const FactoryLibrary& FactoryLibrary::get()
{
    static const FactoryLibrary library;
    return library;
}

FactoryLibrary::FactoryLibrary()
{
    for (int i = 0; i < FactoryPresetData::size(); ++i)
    {
        const juce::String path (juce::CharPointer_UTF8 (FactoryPresetData::begin()[i].path));
        // Non-preset files are skipped, so entry indices and file indices differ; e.file keeps the
        // link.
        if (! path.endsWithIgnoreCase (".zelvora"))
            continue;
        Entry e;
        e.file = i;
        const bool filed = path.containsChar ('/');
        e.category = filed ? path.upToLastOccurrenceOf ("/", false, false) : juce::String();
        // Drops the eight characters of ".zelvora": "Sub/Deep Sine.zelvora" gives category "Sub"
        // and name "Deep Sine".
        e.name = (filed ? path.fromLastOccurrenceOf ("/", false, false) : path).dropLastCharacters (8);
        entries.push_back (e);
    }

    std::stable_sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) {
        const int ra = categoryRank (a.category), rb = categoryRank (b.category);
        if (ra != rb)
            return ra < rb;
        if (a.category != b.category)
            return a.category.compareNatural (b.category) < 0;
        return a.name.compareNatural (b.name) < 0;
    });
}

juce::String FactoryLibrary::getProgramName (int index) const
{
    if (! juce::isPositiveAndBelow (index, size()))
        return {};
    const auto& e = entries[(size_t) index];
    return e.category.isEmpty() ? e.name : e.category + programSeparator + e.name;
}

juce::StringArray FactoryLibrary::getProgramNames() const
{
    juce::StringArray names;
    for (int i = 0; i < size(); ++i)
        names.add (getProgramName (i));
    return names;
}

int FactoryLibrary::indexOf (const juce::String& name) const
{
    // Returns the first match in sorted order, on the bare name or the full program name, so a
    // bare name used in two categories finds the earlier one.
    for (int i = 0; i < size(); ++i)
        if (name == entries[(size_t) i].name || name == getProgramName (i))
            return i;
    return -1;
}

std::unique_ptr<juce::XmlElement> FactoryLibrary::createDocument (int index) const
{
    if (! juce::isPositiveAndBelow (index, size()))
        return {};
    const auto& file = FactoryPresetData::begin()[entries[(size_t) index].file];
    juce::MemoryInputStream packed (file.data, file.size, false);
    // zlibFormat matches the embedded streams, and at most originalSize bytes are read out.
    juce::GZIPDecompressorInputStream unpacked (&packed, false, juce::GZIPDecompressorInputStream::zlibFormat);
    juce::MemoryBlock text;
    unpacked.readIntoMemoryBlock (text, (ssize_t) file.originalSize);
    return StoredXml::parse (text.getData(), text.getSize());
}

const PresetInfo& FactoryLibrary::getInfo (int index) const
{
    static std::once_flag once;
    // call_once makes concurrent first callers wait for a single fill of the shared table; later
    // calls only read it.
    std::call_once (once, [this] {
        auto& infos = infoTable();
        // From the descriptions the build copied out of the files: no preset is unpacked for them.
        for (int i = 0; i < size(); ++i)
        {
            const auto& file = FactoryPresetData::begin()[entries[(size_t) i].file];
            juce::XmlElement root (PresetDocument::rootType);
            // A description that fails to parse still pushes an entry, which keeps the table
            // aligned with the entries by index.
            if (auto element = juce::parseXML (juce::String (juce::CharPointer_UTF8 (file.info))))
                root.addChildElement (element.release());
            infos.push_back (PresetInfo::read (root, entries[(size_t) i].name));
        }
    });
    static const PresetInfo none;
    return juce::isPositiveAndBelow (index, size()) ? infoTable()[(size_t) index] : none;
}

bool FactoryLibrary::buildSession (int index, SessionReplacement& session,
                                   const juce::AudioProcessorValueTreeState& parameters) const
{
    const auto doc = createDocument (index);
    return doc != nullptr && PresetDocument::readIntoSession (*doc, session, parameters);
}

bool FactoryLibrary::buildProgram (int index, SessionReplacement& session,
                                   const juce::AudioProcessorValueTreeState& parameters)
{
    return get().buildSession (index, session, parameters);
}

/*
 * Checks a preset file's bytes for well-formed nesting and finds its root name and its top-level
 * description, without building an XML tree. read views the bytes as a string_view, skips a UTF-8
 * byte order mark and refuses any NUL byte. Skim::whole then walks the tags with a stack of open
 * element names. It jumps over declarations, comments and CDATA, and keeps slices for the root
 * name and the first "PresetInfo" directly under the root. Only that slice is parsed, inside a
 * root of its own, for PresetInfo::read.
 */
#include "presets/PresetDocumentSkim.h"

#include "core/SessionState.h"
#include "presets/PresetDocument.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace
{
// The first text is for bytes that fail the skim, the second for well-formed markup whose root has
// another name.
constexpr const char* damagedText = "not a ZELVORA preset (damaged or not XML)";
constexpr const char* notPresetText = "not a ZELVORA preset";
// Deeper than any preset nests: a file that goes further is not one of ours.
constexpr size_t maxDepth = 64;

// Only these four ASCII characters count as white space.
bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool endsName (char c) { return isSpace (c) || c == '>' || c == '/' || c == '='; }

// `pos` is the one cursor that find, name, tagEnd and whole all move forward. `text`, `root` and
// `info` point into the caller's bytes and are only valid while those bytes exist.
struct Skim
{
    std::string_view text;
    size_t pos = 0;
    std::string_view root;
    std::string_view info;   // the root's "PresetInfo" element, whole

    // On success `pos` lands just past the match. For example, at "<!-- a -->", find ("-->")
    // leaves pos after the final ">". On failure `pos` is not moved.
    bool find (const char* what)
    {
        const auto at = text.find (what, pos);
        if (at == std::string_view::npos)
            return false;
        pos = at + std::strlen (what);
        return true;
    }

    // Returns an empty name when `pos` already sits on a terminator, and whole refuses that case.
    std::string_view name()
    {
        const size_t start = pos;
        while (pos < text.size() && ! endsName (text[pos]))
            ++pos;
        return text.substr (start, pos - start);
    }

    // After an element's name: its attributes up to ">" or "/>"; false when the tag never ends.
    bool tagEnd (bool& selfClosing)
    {
        // Quoted values are skipped whole, so a ">" or "/>" inside an attribute does not end the
        // tag.
        while (pos < text.size())
        {
            const char c = text[pos++];
            if (c == '"' || c == '\'')
            {
                const auto close = text.find (c, pos);
                if (close == std::string_view::npos)
                    return false;
                pos = close + 1;
            }
            else if (c == '>')
            {
                selfClosing = false;
                return true;
            }
            else if (c == '/' && pos < text.size() && text[pos] == '>')
            {
                // A "/" not followed by ">" is simply passed over as attribute text.
                ++pos;
                selfClosing = true;
                return true;
            }
            else if (c == '<')
            {
                // A "<" before the tag ends means the tag is broken.
                return false;
            }
        }
        return false;
    }

    // `open` holds the names of open elements, so a size of 1 means only the root is open. Returns
    // true as soon as the root closes; anything after it is not examined.
    bool whole()
    {
        std::vector<std::string_view> open;
        size_t infoStart = std::string_view::npos;
        while (pos < text.size())
        {
            if (text[pos] != '<')
            {
                // Text belongs inside the root; outside it only white space.
                if (open.empty() && ! isSpace (text[pos]))
                    return false;
                ++pos;
                continue;
            }
            const auto rest = text.substr (pos);
            // Covers the XML declaration, which may come before the root.
            if (rest.substr (0, 2) == "<?")
            {
                if (! find ("?>"))
                    return false;
            }
            else if (rest.substr (0, 4) == "<!--")
            {
                if (! find ("-->"))
                    return false;
            }
            else if (rest.substr (0, 9) == "<![CDATA[")
            {
                // CDATA outside the root fails, and so does CDATA that is never closed.
                if (open.empty() || ! find ("]]>"))
                    return false;
            }
            else if (rest.substr (0, 2) == "<!")
            {
                return false;   // a DTD, which no preset has
            }
            else if (rest.substr (0, 2) == "</")
            {
                // The parser closes the open element whatever name the tag gives; so does the skim.
                if (open.empty() || ! find (">"))
                    return false;
                open.pop_back();
                // A size of 1 after the pop means a direct child of the root has just closed. If
                // that child is the description, the slice runs from its "<" to just past its
                // closing ">".
                if (open.size() == 1 && infoStart != std::string_view::npos)
                {
                    info = text.substr (infoStart, pos - infoStart);
                    infoStart = std::string_view::npos;
                }
                // The parser reads the root and stops there; so does the skim.
                if (open.empty())
                    return true;
            }
            else
            {
                // `start` keeps the position of "<" so that the description slice includes its
                // opening tag.
                const size_t start = pos++;
                const auto element = name();
                bool selfClosing = false;
                if (element.empty() || ! tagEnd (selfClosing))
                    return false;
                if (open.empty())
                    root = element;
                // `info.empty()` keeps the first description only; later ones are skimmed like any
                // other element.
                const bool isInfo = open.size() == 1 && element == PresetInfo::elementName && info.empty();
                if (selfClosing)
                {
                    if (isInfo)
                        info = text.substr (start, pos - start);
                    if (open.empty())
                        return true;
                }
                else
                {
                    if (isInfo)
                        infoStart = start;
                    open.push_back (element);
                    // The 65th nested open element fails the file.
                    if (open.size() > maxDepth)
                        return false;
                }
            }
        }
        return false;   // the root never closed
    }
};
}

namespace PresetDocumentSkim
{
// The bytes are used in place, not copied, through the string_view.
bool read (const juce::MemoryBlock& data, const juce::String& fallbackName, PresetInfo& info, juce::String& problem)
{
    Skim skim;
    skim.text = std::string_view (static_cast<const char*> (data.getData()), data.getSize());
    // Three bytes are skipped because a UTF-8 byte order mark is three bytes long.
    if (skim.text.size() >= 3 && juce::CharPointer_UTF8::isByteOrderMark (skim.text.data()))
        skim.pos = 3;
    // A NUL byte anywhere marks the file as damaged.
    if (skim.text.find ('\0') != std::string_view::npos || ! skim.whole())
    {
        problem = damagedText;
        return false;
    }
    if (skim.root != PresetDocument::rootType)
    {
        problem = notPresetText;
        return false;
    }

    // Only the description is parsed, inside a root of its own.
    juce::XmlElement root (PresetDocument::rootType);
    // A description that is missing or does not parse leaves the root empty, and the file still
    // counts as a preset.
    if (! skim.info.empty())
    {
        if (auto element = StoredXml::parse (skim.info.data(), skim.info.size()))
            root.addChildElement (element.release());
    }
    info = PresetInfo::read (root, fallbackName);
    return true;
}
}

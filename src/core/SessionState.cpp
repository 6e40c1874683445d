/*
 * Saves and restores the processor's whole session as an XML document inside the host's binary
 * state envelope. Writing builds the document under the sequencer state's lock from the
 * parameters, sequencer, FX web, switches, FX sets, automation banks, scenes, window settings and
 * preset name. Reading first checks the envelope's header and bounds, then screens the text for
 * size, UTF-8 and markup limits before the framework parses it. applyDocument then fills a
 * SessionReplacement captured from the running session and hands it over in one replaceSession
 * call; switches, scenes, window and preset name are set on the processor directly on the way. The
 * StoredXml readers turn attributes into numbers, fall back on defaults and apply ranges.
 */
#include "core/SessionState.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string_view>

#include "core/Parameters.h"
#include "core/PluginProcessor.h"
#include "core/SessionScenes.h"
#include "core/ProcessorSequencerHost.h"
#include "core/StepXml.h"
#include "sequencer/SequencerModel.h"

//==============================================================================
namespace
{
// The envelope's first four bytes, read little-endian, must equal this tag; the next four hold the
// text's length.
constexpr juce::uint32 binaryXmlMagic = 0x21324356;
// The tag and the length, four bytes each, come before the text.
constexpr size_t envelopeHeaderBytes = 8;

// Only these four characters may separate a tag's name, attributes, "=" and quotes; anything else
// there makes the scan refuse.
bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Letters, digits and "_-:." as the framework's parser takes them; bytes of multi-byte characters
// are taken as name characters too (the parser refuses the ones that are not letters).
bool isNameChar (char c)
{
    // Cast to unsigned so that bytes from 0x80 up compare as large values rather than as negative
    // chars.
    const auto u = (unsigned char) c;
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-'
        || u == ':' || u == '.' || u >= 0x80;
}

// A scan of the markup that follows the parser's reading of tags, quotes, comments, processing
// instructions and CDATA closely enough to count depth, elements, attributes and names. Where it
// is unsure it refuses: the parser would have failed on such text anyway.
class MarkupScan
{
public:
    // The text need not end in a zero: every read is bounded by n.
    MarkupScan (const char* t, size_t n) : text (t), size (n) {}

    // Jumps from one '<' to the next and does not examine text between tags. It returns true once
    // the document element closes or the text ends, and false on markup it cannot follow or on any
    // limit exceeded. Example "<a><b/></a>": "<a>" makes depth 1, "<b/>" is self-closing at depth
    // 1 so scanning goes on, and "</a>" brings depth to 0 with the root opened, so it returns
    // true.
    bool run()
    {
        bool rootOpened = false;
        size_t i = 0;
        while (i < size)
        {
            const auto* lt = static_cast<const char*> (std::memchr (text + i, '<', size - i));
            if (lt == nullptr)
                return true;
            i = (size_t) (lt - text);

            // A comment is skipped whole up to its "-->"; one that is never closed refuses the
            // text.
            if (startsWith (i, "<!--"))
            {
                if (! skipPast (i, 4, "-->"))
                    return false;
                continue;
            }
            if (startsWith (i, "<![CDATA["))
            {
                if (! skipPast (i, 9, "]]>"))
                    return false;
                continue;
            }
            // Tested only after the comment and CDATA forms, which also begin with "<!".
            if (startsWith (i, "<!"))
                return false;   // a DTD, or markup the parser does not take
            // Processing instructions, the XML declaration among them, are skipped up to "?>".
            if (startsWith (i, "<?"))
            {
                if (! skipPast (i, 2, "?>"))
                    return false;
                continue;
            }
            // A closing tag's name is not checked against the open one; only the depth is counted.
            if (startsWith (i, "</"))
            {
                // Only the first '>' after the closing tag's start is looked for; no quotes are
                // allowed to hide it.
                const auto* gt = static_cast<const char*> (std::memchr (text + i, '>', size - i));
                if (gt == nullptr)
                    return false;
                i = (size_t) (gt - text) + 1;
                // The parser stops reading once the document element is closed.
                if (--depth <= 0 && rootOpened)
                    return true;
                continue;
            }

            bool selfClosing = false;
            if (! readTag (i, selfClosing))
                return false;
            // Set on the first opening tag; until then a closing tag cannot end the scan.
            rootOpened = true;
            if (selfClosing)
            {
                // A self-closing document element is the whole document, so nothing after it is
                // scanned.
                if (depth == 0)
                    return true;
            }
            else if (++depth > StoredXml::maxDepth)
            {
                // Nesting deeper than StoredXml::maxDepth refuses the text before the parser would
                // recurse that far.
                return false;
            }
        }
        return true;
    }

private:
    const char* text;
    size_t size;
    // These counters and the name set run across the whole document and are never reset, so each
    // limit applies to the document as a whole.
    int depth = 0;
    int elements = 0;
    int attributes = 0;
    // Views into the scanned text: that text must outlive the scan. Tag and attribute names share
    // this one set.
    std::set<std::string_view> names;

    bool startsWith (size_t i, const char* s) const
    {
        const size_t n = std::strlen (s);
        // The length test comes first, so memcmp never reads past the end; i is never beyond size
        // here.
        return size - i >= n && std::memcmp (text + i, s, n) == 0;
    }

    // Looks for the terminator from i + offset and moves i just past it. Example: "<!-- x -->" at
    // i = 0 with offset 4 finds "-->" 3 bytes into " x -->", so i = 4 + 3 + 3 = 10, the comment's
    // length. startsWith has already shown that offset bytes remain.
    bool skipPast (size_t& i, size_t offset, std::string_view terminator) const
    {
        const std::string_view rest (text + i + offset, size - i - offset);
        const auto at = rest.find (terminator);
        if (at == std::string_view::npos)
            return false;
        i += offset + at + terminator.size();
        return true;
    }

    void skipSpace (size_t& j) const
    {
        while (j < size && isSpace (text[j]))
            ++j;
    }

    bool readName (size_t& j)
    {
        const size_t start = j;
        while (j < size && isNameChar (text[j]))
            ++j;
        if (j == start)
            return false;
        names.insert (std::string_view (text + start, j - start));
        // The set ignores repeats, so only distinct names count toward the limit; an empty name
        // refuses the tag.
        return (int) names.size() <= StoredXml::maxDistinctNames;
    }

    // An opening tag at i: its name and attributes, up to and including ">" or "/>".
    bool readTag (size_t& i, bool& selfClosing)
    {
        // Counted before the tag is read, so a tag that then fails also counts.
        if (++elements > StoredXml::maxElements)
            return false;

        size_t j = i + 1;
        skipSpace (j);
        if (! readName (j))
            return false;

        for (;;)
        {
            skipSpace (j);
            if (j >= size)
                return false;
            // Only "/>" with nothing between the two characters ends a self-closing tag.
            if (text[j] == '/' && j + 1 < size && text[j + 1] == '>')
            {
                selfClosing = true;
                i = j + 2;
                return true;
            }
            if (text[j] == '>')
            {
                i = j + 1;
                return true;
            }
            // Each attribute counts toward the document-wide limit, and its name joins the name
            // set.
            if (++attributes > StoredXml::maxAttributes || ! readName (j))
                return false;
            skipSpace (j);
            if (j >= size || text[j] != '=')
                return false;
            ++j;
            skipSpace (j);
            // A value must be quoted with ' or "; an unquoted value refuses the tag.
            if (j >= size || (text[j] != '"' && text[j] != '\''))
                return false;
            // Only the same quote character closes the value, so '>', '<' and the other quote
            // inside it are passed over. j < size here, so the byte count cannot wrap.
            const auto* close = static_cast<const char*> (std::memchr (text + j + 1, text[j], size - j - 1));
            if (close == nullptr)
                return false;
            j = (size_t) (close - text) + 1;
        }
    }
};

// Well-formed UTF-8 only: the framework's decoder turns malformed sequences into characters
// (a zero among them) that its XML parser then reads past the end of its text.
bool isWellFormedUtf8 (const char* text, size_t size)
{
    const auto* s = reinterpret_cast<const unsigned char*> (text);
    size_t i = 0;
    while (i < size)
    {
        const unsigned lead = s[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        juce::uint32 cp = 0;
        // C0 and C1 are left out because they could only begin overlong two-byte forms. Bytes 80
        // to BF (stray continuation bytes) and F5 and up are refused.
        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1, cp = lead & 0x1f;
        else if (lead >= 0xe0 && lead <= 0xef)
            extra = 2, cp = lead & 0x0f;
        else if (lead >= 0xf0 && lead <= 0xf4)
            extra = 3, cp = lead & 0x07;
        else
            return false;

        // Written this way round so it cannot wrap: i < size, so size - i - 1 is never negative.
        if (size - i - 1 < extra)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            const unsigned b = s[i + k];
            // Every continuation byte must have the form 10xxxxxx.
            if ((b & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (b & 0x3f);
        }
        // Refuses overlong three- and four-byte forms, UTF-16 surrogate halves and code points
        // beyond U+10FFFF. Example: E0 80 80 decodes to 0, which is below 0x800, so it is refused.
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) || (extra == 3 && (cp < 0x10000 || cp > 0x10ffff)))
            return false;
        i += 1 + extra;
    }
    return true;
}

// Text as a number the way the framework's var conversions read it, except that NaN and
// infinities (which its parser accepts) are reported as missing.
bool parseNumber (const juce::String& text, double& result)
{
    // Text with no leading number reads as 0 here, not as missing.
    const double d = text.getDoubleValue();
    if (! std::isfinite (d))
        return false;
    result = d;
    return true;
}
}

//==============================================================================
bool StoredXml::isWithinLimits (const char* text, size_t numBytes)
{
    if (text == nullptr)
        return false;
    // The text that parse decodes ends at the first zero byte, so only that part is checked.
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, numBytes));
    const size_t length = zero != nullptr ? (size_t) (zero - text) : numBytes;
    if (length > maxDocumentBytes || ! isWellFormedUtf8 (text, length))
        return false;
    // Runs only on well-formed UTF-8 of allowed length; the scan sees the same bytes the parser
    // will.
    return MarkupScan (text, length).run();
}

std::unique_ptr<juce::XmlElement> StoredXml::parse (const void* data, size_t numBytes)
{
    // Refuses null, empty or oversized data before any byte is read.
    if (data == nullptr || numBytes == 0 || numBytes > maxDocumentBytes)
        return {};

    auto* bytes = static_cast<const char*> (data);
    // A UTF-8 byte order mark is dropped. The size test comes first because the check reads three
    // bytes.
    if (numBytes >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        numBytes -= 3;
    }
    if (! isWithinLimits (bytes, numBytes))
        return {};

    // A zero-terminated copy: the framework's UTF-8 decoding reads past a truncated multi-byte
    // character at the end, and must meet the terminator there rather than foreign memory.
    juce::HeapBlock<char> copy (numBytes + 4, true);
    // The heap block is zero-filled, so at least four zero bytes follow the copied text whatever
    // it ends with.
    std::memcpy (copy.get(), bytes, numBytes);
    const auto text = juce::String (juce::CharPointer_UTF8 (copy.get()));
    // For example, data that begins with a zero byte decodes to empty text and yields no element.
    if (text.isEmpty())
        return {};

    // The parser returns null for text it cannot read, and the caller then changes nothing.
    return juce::XmlDocument (text).getDocumentElement();
}

std::unique_ptr<juce::XmlElement> StoredXml::parseBinaryEnvelope (const void* data, int sizeInBytes)
{
    // The eight header bytes must be followed by at least one byte of text.
    if (data == nullptr || sizeInBytes <= (int) envelopeHeaderBytes)
        return {};
    if (juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return {};

    const auto length = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    // A stored length of zero, or one beyond int range, refuses the data.
    if (length == 0 || length > (juce::uint32) std::numeric_limits<int>::max())
        return {};

    // sizeInBytes is above 8 here, so this cannot wrap. The text parsed is the shorter of what is
    // present and what the header claims. Example: 100 bytes with a stored length of 200 parse 92
    // bytes; with a stored length of 50 they parse 50.
    const auto available = (size_t) sizeInBytes - envelopeHeaderBytes;
    return parse (juce::addBytesToPointer (data, (int) envelopeHeaderBytes), juce::jmin (available, (size_t) length));
}

int StoredXml::readInt (const juce::XmlElement& e, const char* name, int defaultValue)
{
    // A missing attribute or a non-finite number gives the default. Anything else is limited to
    // int range, then cut toward zero: "3.9" gives 3, "-2.5" gives -2, "1e12" gives the largest
    // int.
    if (! e.hasAttribute (name))
        return defaultValue;
    double d = 0.0;
    if (! parseNumber (e.getStringAttribute (name), d))
        return defaultValue;
    constexpr double lowest = (double) std::numeric_limits<int>::min();
    constexpr double highest = (double) std::numeric_limits<int>::max();
    return (int) std::trunc (juce::jlimit (lowest, highest, d));
}

int StoredXml::readInt (const juce::XmlElement& e, const char* name, int defaultValue, int minValue, int maxValue)
{
    // The limit also applies to the default. Example: readInt (e, "octave", 0, -4, 4) with "9"
    // stored returns 4.
    return juce::jlimit (minValue, maxValue, readInt (e, name, defaultValue));
}

double StoredXml::readDouble (const juce::XmlElement& e, const char* name, double defaultValue)
{
    if (! e.hasAttribute (name))
        return defaultValue;
    double d = 0.0;
    return parseNumber (e.getStringAttribute (name), d) ? d : defaultValue;
}

float StoredXml::readFloat (const juce::XmlElement& e, const char* name, float defaultValue)
{
    // Narrowing can overflow: a stored 1e300 becomes infinite as a float and falls back to the
    // default.
    const auto f = (float) readDouble (e, name, (double) defaultValue);
    return std::isfinite (f) ? f : defaultValue;
}

float StoredXml::readFloat (const juce::XmlElement& e, const char* name, float defaultValue, float minValue,
                            float maxValue)
{
    return juce::jlimit (minValue, maxValue, readFloat (e, name, defaultValue));
}

bool StoredXml::readFlag (const juce::XmlElement& e, const char* name, bool defaultValue)
{
    if (! e.hasAttribute (name))
        return defaultValue;
    const auto text = e.getStringAttribute (name);
    // "true" in any case, with surrounding space ignored, is on. Otherwise the value is read as a
    // number, so "1" is on and "0", "false" or "yes" are off.
    if (text.trim().equalsIgnoreCase ("true"))
        return true;
    return readInt (e, name, defaultValue ? 1 : 0) != 0;
}

const juce::XmlElement* StoredXml::findParameterElement (const juce::XmlElement& parent,
                                                        const juce::AudioProcessorValueTreeState& tree)
{
    // The first child named "PARAMETERS", or named after the tree's own type, is taken; later
    // matches are ignored.
    const auto ownType = tree.state.getType().toString();
    for (auto* child : parent.getChildIterator())
        if (child->hasTagName ("PARAMETERS") || child->hasTagName (ownType))
            return child;
    return nullptr;
}

juce::ValueTree StoredXml::sanitisedParameterState (const juce::XmlElement& stored,
                                                    const juce::AudioProcessorValueTreeState& tree)
{
    static const juce::Identifier paramType ("PARAM"), idName ("id"), valueName ("value");

    // The result carries the tree's own type and only checked children: ids the tree knows, each
    // once.
    juce::ValueTree result (tree.state.getType());
    std::set<juce::String> taken;
    for (auto* child : stored.getChildIterator())
    {
        if (! child->hasAttribute ("id"))
            continue;
        const auto id = child->getStringAttribute ("id");
        // A repeated id keeps its first occurrence; ids the tree does not have are dropped.
        if (tree.getParameter (id) == nullptr || ! taken.insert (id).second)
            continue;

        juce::ValueTree param (paramType);
        param.setProperty (idName, id, nullptr);
        double value = 0.0;
        // A missing or non-finite value leaves the property unset, and forEachStoredValue then
        // uses the parameter's default.
        if (child->hasAttribute ("value") && parseNumber (child->getStringAttribute ("value"), value))
            param.setProperty (valueName, value, nullptr);
        result.appendChild (param, nullptr);
    }
    return result;
}

void StoredXml::forEachStoredValue (const juce::ValueTree& stored, const juce::AudioProcessorValueTreeState& tree,
                                    const std::function<void (juce::RangedAudioParameter&, float)>& use)
{
    static const juce::Identifier idName ("id"), valueName ("value");
    // Walks the processor's parameters, not the stored children, so every ranged parameter
    // receives a value: its stored one or its default. A document without a parameter therefore
    // resets it.
    for (auto* p : tree.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            continue;
        // When no child has this id, the returned tree is invalid and its property is void, which
        // selects the default.
        const auto child = stored.getChildWithProperty (idName, ranged->getParameterID());
        const auto value = child.getProperty (valueName);
        // Stored values are plain values and go through convertTo0to1; the default is already
        // normalised.
        use (*ranged, value.isVoid() ? ranged->getDefaultValue() : ranged->convertTo0to1 ((float) (double) value));
    }
}

void StoredXml::applyParameterState (const juce::ValueTree& stored, juce::AudioProcessorValueTreeState& tree)
{
    forEachStoredValue (stored, tree, [] (juce::RangedAudioParameter& p, float value) { p.setValueNotifyingHost (value); });
}

void StoredXml::writeConnections (juce::XmlElement& web, const FxConnections& connections)
{
    // One element is written per wired pair; unwired pairs write nothing.
    for (size_t from = 0; from < connections.size(); ++from)
        for (size_t to = 0; to < connections[from].size(); ++to)
            if (connections[from][to])
            {
                auto* c = web.createNewChildElement ("Connection");
                c->setAttribute ("from", (int) from);
                c->setAttribute ("to", (int) to);
            }
}

FxConnections StoredXml::readConnections (const juce::XmlElement& web)
{
    constexpr int n = FxBankSnapshot::numEffects;
    // Starts with every pair unwired, so any pair without an element reads as off.
    FxConnections c {};
    for (auto* e : web.getChildWithTagNameIterator ("Connection"))
    {
        const int from = readInt (*e, "from", -1);
        const int to = readInt (*e, "to", -1);
        // Missing attributes read as -1 and are dropped, as are out-of-range indices and
        // self-connections such as from="3" to="3".
        if (from >= 0 && from < n && to >= 0 && to < n && from != to)
            c[(size_t) from][(size_t) to] = true;
    }
    return c;
}

void StoredXml::writeStepFields (juce::XmlElement& e, const SeqStep& s, int index)
{
    // The stored names "toggled" and "behavior" differ from the fields they hold.
    e.setAttribute ("index", index);
    e.setAttribute ("note", s.note);
    e.setAttribute ("octave", s.octave);
    e.setAttribute ("toggled", s.active ? 1 : 0);
    e.setAttribute ("behavior", s.behaviour);
    e.setAttribute ("stutter", s.stutterCount);
    e.setAttribute ("pan", (double) s.pan);
    e.setAttribute ("velocity", s.velocity);
    e.setAttribute ("attack", s.attack);
    e.setAttribute ("decay", s.decay);
    e.setAttribute ("sustain", s.sustain);
    e.setAttribute ("release", s.release);
}

void StoredXml::readStepFields (const juce::XmlElement& e, SeqStep& s)
{
    // Each field falls back on its default when missing and is limited to its range, except
    // behaviour, as noted below.
    s.note = readInt (e, "note", 60, 0, 127);
    s.octave = readInt (e, "octave", 0, -4, 4);
    s.active = readFlag (e, "toggled", false);
    // A behaviour outside the known ones stays unknown: playback gives such a step no note of its
    // own, where a limit would have turned it into Algo.
    s.behaviour = readInt (e, "behavior", StepBehaviour::normal);
    s.stutterCount = readInt (e, "stutter", 2, 2, 8);
    s.pan = readFloat (e, "pan", 0.0f, -1.0f, 1.0f);
    s.velocity = readInt (e, "velocity", 80, 0, 100);
    s.attack = readInt (e, "attack", 10, 0, 100);
    s.decay = readInt (e, "decay", 30, 0, 100);
    s.sustain = readInt (e, "sustain", 70, 0, 100);
    s.release = readInt (e, "release", 30, 0, 100);
}

//==============================================================================
// The session document, as written now (version 4) and as read (versions 3 and 4):
//
// <ZelvoraState version="4">
//   <PARAMS> <PARAM id="" value=""/> ... </PARAMS>        the parameter tree ("PARAMETERS" in older
//                                                         documents; a bare tree is read as well)
//   <Sequencer currentBank loopLength loopLengthA..loopLengthD bpm noteDivision keyLockEnabled
//              selectedKey selectedScale noteCutOnStep noteCutOnLoopEnd bankLoopEnabled
//              bankLoopStartBank bankLoopNumBanks noteInputMode dawSync
//              alignHostLatency midiOut midiOutChannel>    the last three default to on, on, 1
//     <Bank index="0..3">                                 four, found by "index"
//       <Step index note octave toggled behavior stutter pan velocity attack decay sustain release>
//         <Automation .../> <KnobAutomation .../> <Ramp .../> x5    (version 4, see StepXml.h)
//       </Step> ...
//     </Bank> ...
//   </Sequencer>
//   <FXWeb masterMix masterPan distortionOversample4x>
//     <Effect index enabled mix pan pitch/> x12
//     <Connection from="0..11" to="0..11"/> ...           (version 4) one per wired source -> target
//   </FXWeb>
//   <Switches deClickOn deZipOn safeOn limiterMode oversample2x distortionOversample4x
//             programChange/>                             (version 4) a missing flag keeps its value
//   <FxBankSnapshots activeSet="0|1">                     (version 4) the A / B per-bank FX sets
//     <Set index="0|1"> <Bank index="0..3" masterMix masterPan> <Effect .../> x12 </Bank> x4 </Set> x2
//   </FxBankSnapshots>
//   <AutomationBanks current="0..3">                      (version 4) the knob automation layer
//     <AutomationBank index="0..3"> <Step index="0..15"> <Automation/> <KnobAutomation/> </Step> ...
//   </AutomationBanks>
//   <Scenes> <Scene index="0..3"> <PARAMS/> <EditorState/> </Scene> ... </Scenes>   (SessionScenes.h)
//   <EditorState uiScale="0.5..2" page="main|more"/>   the window's scale and page (not parameters)
//   <LoadedPreset name edited="0|1"/>                  the preset box's name and its "*"
// </ZelvoraState>
//
// Reading: every element is optional and a missing one leaves what it would set as it was, with
// one exception: a version-4 "FXWeb" replaces all connections by its "Connection" children, while
// older documents, which never held connections, leave the engine's wiring alone. A step without
// "Automation" or "KnobAutomation" holds no step sound or recorded values. Values are limited as
// they are read; indices outside their range are ignored. "noteInputMode" and "dawSync"
// take effect as soon as the processor's sequencer takes the restore; no window is needed.
namespace
{
const juce::Identifier rootType ("ZelvoraState");
constexpr const char* sequencerType = "Sequencer";
constexpr const char* fxWebType = "FXWeb";
constexpr const char* switchesType = "Switches";
constexpr const char* fxSetsType = "FxBankSnapshots";
constexpr const char* automationBanksType = "AutomationBanks";
// Documents older than this never change the engine's wiring on load.
constexpr int firstVersionWithConnections = 4;
// Ordered by bank, so the entry at index b names bank b's loop length.
constexpr std::array<const char*, numSeqBanks> bankLoopLengthNames { "loopLengthA", "loopLengthB", "loopLengthC",
                                                                     "loopLengthD" };

int flag (bool on) { return on ? 1 : 0; }

void writeStep (juce::XmlElement& step, const SeqStep& s, int index)
{
    StoredXml::writeStepFields (step, s, index);
    StepXml::writeAutomation (step, s.sound, s.recordedValues);
    StepXml::writeRamps (step, s.ramps);
}

// Called with the sequencer state's lock held by createXml. Every bank and step is written,
// whether or not it differs from its default.
void writeSequencer (juce::XmlElement& seq, const SequencerState& state)
{
    seq.setAttribute ("currentBank", state.currentBank);
    seq.setAttribute ("loopLength", state.loopLength);
    for (size_t b = 0; b < bankLoopLengthNames.size(); ++b)
        seq.setAttribute (bankLoopLengthNames[b], state.bankLoopLengths[b]);
    seq.setAttribute ("bpm", state.bpm);
    seq.setAttribute ("noteDivision", state.noteDivision);
    seq.setAttribute ("keyLockEnabled", flag (state.keyLockEnabled));
    seq.setAttribute ("selectedKey", state.selectedKey);
    seq.setAttribute ("selectedScale", state.selectedScale);
    seq.setAttribute ("noteCutOnStep", flag (state.noteCutOnStep));
    seq.setAttribute ("noteCutOnLoopEnd", flag (state.noteCutOnLoopEnd));
    seq.setAttribute ("bankLoopEnabled", flag (state.bankLoopEnabled));
    seq.setAttribute ("bankLoopStartBank", state.bankLoopStartBank);
    seq.setAttribute ("bankLoopNumBanks", state.bankLoopNumBanks);
    seq.setAttribute ("noteInputMode", state.noteInputMode);
    seq.setAttribute ("dawSync", flag (state.dawSync));
    seq.setAttribute ("alignHostLatency", flag (state.alignWithHostLatency));
    seq.setAttribute ("midiOut", flag (state.midiOut));
    seq.setAttribute ("midiOutChannel", state.midiOutChannel);

    for (int b = 0; b < numSeqBanks; ++b)
    {
        auto* bank = seq.createNewChildElement ("Bank");
        bank->setAttribute ("index", b);
        for (int i = 0; i < numSeqSteps; ++i)
            writeStep (*bank->createNewChildElement ("Step"), state.banks[(size_t) b][(size_t) i], i);
    }
}

void writeEffect (juce::XmlElement& e, int index, bool enabled, float mix, float pan, float pitch)
{
    e.setAttribute ("index", index);
    e.setAttribute ("enabled", flag (enabled));
    e.setAttribute ("mix", (double) mix);
    e.setAttribute ("pan", (double) pan);
    e.setAttribute ("pitch", (double) pitch);
}

void writeFxWeb (juce::XmlElement& web, const FxSnapshot& fx, const FxWeb& engine)
{
    web.setAttribute ("masterMix", (double) fx.masterMix);
    web.setAttribute ("masterPan", (double) fx.masterPan);
    web.setAttribute ("distortionOversample4x", flag (fx.distortionOversample4x));
    for (int i = 0; i < FxSnapshot::numEffects; ++i)
    {
        const auto& e = fx.effects[(size_t) i];
        writeEffect (*web.createNewChildElement ("Effect"), i, e.enabled, e.mix, e.pan, e.pitch);
    }
    // The wiring is read from the live engine, not from the snapshot, one pair at a time.
    FxConnections wired {};
    for (int from = 0; from < FxSnapshot::numEffects; ++from)
        for (int to = 0; to < FxSnapshot::numEffects; ++to)
            wired[(size_t) from][(size_t) to] = engine.getConnection (from, to);
    StoredXml::writeConnections (web, wired);
}

void writeSwitches (juce::XmlElement& e, ZelvoraAudioProcessor& p)
{
    e.setAttribute ("deClickOn", flag (p.switches.deClickOn.load()));
    e.setAttribute ("deZipOn", flag (p.switches.deZipOn.load()));
    e.setAttribute ("safeOn", flag (p.switches.safeOn.load()));
    e.setAttribute ("limiterMode", p.switches.limiterMode.load());
    e.setAttribute ("oversample2x", flag (p.isOversampleRequested()));
    // The same flag is also written in "FXWeb"; on reading, the Switches copy is applied only when
    // present.
    e.setAttribute ("distortionOversample4x", flag (p.getFxSnapshot().distortionOversample4x));
    e.setAttribute ("programChange", flag (p.programChanges.isEnabled()));
}

void writeFxSets (juce::XmlElement& e, const SequencerState& state)
{
    e.setAttribute ("activeSet", state.activeFxSet);
    for (size_t set = 0; set < state.fxBankSnapshots.size(); ++set)
    {
        auto* setElement = e.createNewChildElement ("Set");
        setElement->setAttribute ("index", (int) set);
        for (size_t b = 0; b < state.fxBankSnapshots[set].size(); ++b)
        {
            const auto& snap = state.fxBankSnapshots[set][b];
            auto* bank = setElement->createNewChildElement ("Bank");
            bank->setAttribute ("index", (int) b);
            bank->setAttribute ("masterMix", (double) snap.masterMix);
            bank->setAttribute ("masterPan", (double) snap.masterPan);
            for (size_t i = 0; i < (size_t) FxBankSnapshot::numEffects; ++i)
                writeEffect (*bank->createNewChildElement ("Effect"), (int) i, snap.enabled[i], snap.level[i], snap.pan[i],
                             snap.pitch[i]);
        }
    }
}

void writeAutomationBanks (juce::XmlElement& e, const SequencerState& state)
{
    // Steps with no stored sound and no recorded values are skipped; reading resets the bank
    // first, so they come back empty.
    e.setAttribute ("current", state.currentAutomationBank);
    for (size_t k = 0; k < state.automationBanks.size(); ++k)
    {
        const auto& bank = state.automationBanks[k];
        auto* bankElement = e.createNewChildElement ("AutomationBank");
        bankElement->setAttribute ("index", (int) k);
        for (size_t i = 0; i < (size_t) numSeqSteps; ++i)
        {
            if (! bank.sounds[i].stored && bank.recordedValues[i].empty())
                continue;
            auto* step = bankElement->createNewChildElement ("Step");
            step->setAttribute ("index", (int) i);
            StepXml::writeAutomation (*step, bank.sounds[i], bank.recordedValues[i]);
        }
    }
}

//==============================================================================
void readSequencer (const juce::XmlElement& seq, SequencerStateFields& state)
{
    using StoredXml::readFlag;
    using StoredXml::readInt;

    // Stored unlimited; it is limited only where it picks the loop length below.
    state.currentBank = readInt (seq, "currentBank", 0);
    // Serves as every bank's default length. Example: loopLength="8" with no "loopLengthB" gives
    // bank B a length of 8.
    const int loopLength = readInt (seq, "loopLength", 16, 1, numSeqSteps);
    for (size_t b = 0; b < bankLoopLengthNames.size(); ++b)
        state.bankLoopLengths[b] = readInt (seq, bankLoopLengthNames[b], loopLength, 1, numSeqSteps);
    state.bpm = StoredXml::readDouble (seq, "bpm", 120.0);
    state.noteDivision = readInt (seq, "noteDivision", 2);
    state.keyLockEnabled = readFlag (seq, "keyLockEnabled", false);
    state.selectedKey = readInt (seq, "selectedKey", 0);
    state.selectedScale = readInt (seq, "selectedScale", 0);
    state.noteCutOnStep = readFlag (seq, "noteCutOnStep", false);
    state.noteCutOnLoopEnd = readFlag (seq, "noteCutOnLoopEnd", false);
    state.bankLoopEnabled = readFlag (seq, "bankLoopEnabled", false);
    state.bankLoopStartBank = readInt (seq, "bankLoopStartBank", 0, 0, numSeqBanks - 1);
    state.bankLoopNumBanks = readInt (seq, "bankLoopNumBanks", 2, 2, numSeqBanks);
    state.noteInputMode = readInt (seq, "noteInputMode", 1, 0, 1);
    state.dawSync = readFlag (seq, "dawSync", false);
    state.alignWithHostLatency = readFlag (seq, "alignHostLatency", true);
    state.midiOut = readFlag (seq, "midiOut", true);
    state.midiOutChannel = readInt (seq, "midiOutChannel", 1, 1, 16);

    // The loop length follows the current bank's length. Example: currentBank 7 is limited to 3,
    // so it takes bank D's length.
    state.loopLength = state.bankLoopLengths[(size_t) juce::jlimit (0, numSeqBanks - 1, state.currentBank)];

    // A missing bank or step element leaves that bank or step as captured.
    const auto banks = StoredXml::childrenByIndex<numSeqBanks> (seq);
    for (size_t b = 0; b < banks.size(); ++b)
    {
        if (banks[b] == nullptr)
            continue;
        const auto steps = StoredXml::childrenByIndex<numSeqSteps> (*banks[b]);
        for (size_t i = 0; i < steps.size(); ++i)
        {
            if (steps[i] == nullptr)
                continue;
            auto& step = state.banks[b][i];
            StoredXml::readStepFields (*steps[i], step);
            StepXml::readAutomation (*steps[i], step.sound, step.recordedValues);
            StepXml::readRamps (*steps[i], step.ramps);
        }
    }
}

// An "Effect" element's values, as stored.
FxSnapshot::Effect readEffect (const juce::XmlElement& e)
{
    // Fields are listed in the snapshot's order: enabled, mix, pan, pitch.
    return { StoredXml::readFlag (e, "enabled", false), StoredXml::readFloat (e, "mix", 0.0f),
             StoredXml::readFloat (e, "pan", 0.0f), StoredXml::readFloat (e, "pitch", 0.0f) };
}

// Values are kept as stored; the engine limits them when the snapshot is applied.
void readFxWeb (const juce::XmlElement& web, FxSnapshot& fx)
{
    // Unlike whole elements, a missing attribute here sets 0 or off rather than keeping the
    // current value.
    fx.masterMix = StoredXml::readFloat (web, "masterMix", 0.0f);
    fx.masterPan = StoredXml::readFloat (web, "masterPan", 0.0f);
    fx.distortionOversample4x = StoredXml::readFlag (web, "distortionOversample4x", false);

    const auto effects = StoredXml::childrenByIndex<FxSnapshot::numEffects> (web);
    for (size_t i = 0; i < effects.size(); ++i)
    {
        if (effects[i] == nullptr)
            continue;
        fx.effects[i] = readEffect (*effects[i]);
    }
}

void readSwitches (const juce::XmlElement& e, ZelvoraAudioProcessor& p)
{
    using StoredXml::readFlag;
    // Each flag defaults to its current value, so a missing attribute keeps it.
    p.switches.deClickOn.store (readFlag (e, "deClickOn", p.switches.deClickOn.load()));
    p.switches.deZipOn.store (readFlag (e, "deZipOn", p.switches.deZipOn.load()));
    p.switches.safeOn.store (readFlag (e, "safeOn", p.switches.safeOn.load()));
    // A mode the limiter does not know is ignored rather than turned into another one.
    const int mode = StoredXml::readInt (e, "limiterMode", -1);
    // A missing attribute reads as -1, which fails this range test and keeps the current mode.
    if (mode >= MasterLimiter::off && mode <= MasterLimiter::adaptive)
        p.switches.limiterMode.store (mode);
    p.requestOversample (readFlag (e, "oversample2x", p.isOversampleRequested()));
    // Applied only when present, since readFlag's false default would otherwise switch it off.
    if (e.hasAttribute ("distortionOversample4x"))
        p.setDistortionOversample4x (readFlag (e, "distortionOversample4x", false));
    p.programChanges.setEnabled (readFlag (e, "programChange", p.programChanges.isEnabled()));
}

void readFxSets (const juce::XmlElement& e, SequencerStateFields& state)
{
    // A missing "activeSet" keeps the current set; stored values are limited to 0 or 1.
    state.activeFxSet = StoredXml::readInt (e, "activeSet", state.activeFxSet, 0, 1);
    const auto sets = StoredXml::childrenByIndex<2> (e);
    for (size_t set = 0; set < sets.size(); ++set)
    {
        if (sets[set] == nullptr)
            continue;
        const auto banks = StoredXml::childrenByIndex<numSeqBanks> (*sets[set]);
        for (size_t b = 0; b < banks.size(); ++b)
        {
            if (banks[b] == nullptr)
                continue;
            auto& snap = state.fxBankSnapshots[set][b];
            // Missing attributes keep the snapshot's current values; clamped() then limits the
            // whole snapshot.
            snap.masterMix = StoredXml::readFloat (*banks[b], "masterMix", snap.masterMix);
            snap.masterPan = StoredXml::readFloat (*banks[b], "masterPan", snap.masterPan);
            const auto effects = StoredXml::childrenByIndex<FxBankSnapshot::numEffects> (*banks[b]);
            for (size_t i = 0; i < effects.size(); ++i)
            {
                if (effects[i] == nullptr)
                    continue;
                const auto e = readEffect (*effects[i]);
                snap.enabled[i] = e.enabled;
                snap.level[i] = e.mix;
                snap.pan[i] = e.pan;
                snap.pitch[i] = e.pitch;
            }
            // The sets are loaded into the view as they are: keep them within the view's ranges.
            snap = snap.clamped();
        }
    }
}

void readAutomationBanks (const juce::XmlElement& e, SequencerStateFields& state)
{
    // A missing "current" keeps the current bank.
    state.currentAutomationBank = StoredXml::readInt (e, "current", state.currentAutomationBank, 0, numAutomationBanks - 1);
    const auto banks = StoredXml::childrenByIndex<numAutomationBanks> (e);
    for (size_t k = 0; k < banks.size(); ++k)
    {
        if (banks[k] == nullptr)
            continue;
        // Only steps that hold something are stored: the others are empty.
        auto& bank = state.automationBanks[k];
        // A present bank element replaces that bank entirely; a missing one leaves it unchanged.
        bank = AutomationBank {};
        const auto steps = StoredXml::childrenByIndex<numSeqSteps> (*banks[k]);
        for (size_t i = 0; i < steps.size(); ++i)
            if (steps[i] != nullptr)
                StepXml::readAutomation (*steps[i], bank.sounds[i], bank.recordedValues[i]);
    }
}

// Writes into the replacement rather than into the tree, so parameters change together with the
// rest in replaceSession.
void readParameters (const juce::ValueTree& stored, const juce::AudioProcessorValueTreeState& tree,
                     SessionReplacement& replacement)
{
    StoredXml::forEachStoredValue (stored, tree, [&replacement] (juce::RangedAudioParameter& p, float value) {
        replacement.setParameter (p.getParameterID(), value);
    });
}

// The replacement starts as a capture of the running session, so anything the document does not
// store stays as it was.
void applyDocument (ZelvoraAudioProcessor& processor, const juce::XmlElement& xml)
{
    auto& tree = processor.getParameterTree();
    auto replacement = processor.captureSession();

    // A bare parameter tree from an older version. Foreign documents are not taken: they would
    // reset every parameter to its default.
    if (! xml.hasTagName (rootType.toString()))
    {
        // Only a bare tree named "PARAMETERS" or after the tree's type is taken; for any other
        // root nothing changes.
        if (xml.hasTagName ("PARAMETERS") || xml.hasTagName (tree.state.getType().toString()))
        {
            readParameters (StoredXml::sanitisedParameterState (xml, tree), tree, replacement);
            processor.replaceSession (replacement);
        }
        return;
    }

    // A document with no version counts as the oldest, so it never replaces connections.
    const int version = StoredXml::readInt (xml, "version", SessionState::oldestVersion);

    if (auto* params = StoredXml::findParameterElement (xml, tree))
        readParameters (StoredXml::sanitisedParameterState (*params, tree), tree, replacement);

    if (auto* seq = xml.getChildByName (sequencerType))
        readSequencer (*seq, replacement.sequencer);

    if (auto* web = xml.getChildByName (fxWebType))
    {
        // The element carries the 4x flag itself (off when missing).
        auto fx = ProcessorSequencerHost::toEngineSnapshot (replacement.fx, false);
        // The bank snapshot is turned into engine form with 4x off, read over, then turned back.
        readFxWeb (*web, fx);
        replacement.fx = ProcessorSequencerHost::toBankSnapshot (fx);
        // Set on the processor at once, ahead of replaceSession.
        processor.setDistortionOversample4x (fx.distortionOversample4x);
        if (version >= firstVersionWithConnections)
        {
            // The replacement takes the stored wiring whole; a version-4 web with no "Connection"
            // children leaves every pair unwired.
            replacement.replacesConnections = true;
            replacement.connections = StoredXml::readConnections (*web);
        }
    }

    // Switches go straight to the processor, before the replacement is applied.
    if (auto* switches = xml.getChildByName (switchesType))
        readSwitches (*switches, processor);
    if (auto* sets = xml.getChildByName (fxSetsType))
        readFxSets (*sets, replacement.sequencer);
    if (auto* automation = xml.getChildByName (automationBanksType))
        readAutomationBanks (*automation, replacement.sequencer);
    if (auto* scenes = xml.getChildByName (SessionScenes::elementName))
    {
        // Read into a local set of slots, then swapped in under the state's lock so the scenes
        // change in one step. The old scenes end up in the local and are freed with it.
        SceneSlots slots;
        SessionScenes::read (*scenes, slots, tree);
        auto& state = processor.getSequencerState();
        const juce::ScopedLock sl (state.lock);
        std::swap (state.scenes, slots);
    }
    if (auto* window = xml.getChildByName (EditorWindowSettings::elementName))
        processor.editorWindow.readFrom (*window);
    // Called even when the element is missing, with a null pointer.
    processor.loadedPreset.readFrom (xml.getChildByName (LoadedPresetName::elementName));

    // Every gathered change to parameters, sequencer, FX and wiring goes in with this one call.
    processor.replaceSession (replacement);
}
}

//==============================================================================
std::unique_ptr<juce::XmlElement> SessionState::createXml (ZelvoraAudioProcessor& processor)
{
    // The root carries the version it is written as; readers of older documents use it to decide
    // on connections.
    auto root = std::make_unique<juce::XmlElement> (rootType);
    root->setAttribute ("version", version);
    // The parameter tree goes first, as the copy of its state at this moment.
    if (auto params = processor.getParameterTree().copyState().createXml())
        root->addChildElement (params.release());

    auto& state = processor.getSequencerState();
    const juce::ScopedLock sl (state.lock);
    // Called under the lock before anything is written from the sequencer state.
    processor.absorbControllerMixes();
    writeSequencer (*root->createNewChildElement (sequencerType), state);
    writeFxWeb (*root->createNewChildElement (fxWebType), processor.getFxSnapshot(), processor.getFxWeb());
    writeSwitches (*root->createNewChildElement (switchesType), processor);
    writeFxSets (*root->createNewChildElement (fxSetsType), state);
    writeAutomationBanks (*root->createNewChildElement (automationBanksType), state);
    SessionScenes::write (*root->createNewChildElement (SessionScenes::elementName), state.scenes);
    processor.editorWindow.writeTo (*root->createNewChildElement (EditorWindowSettings::elementName));
    processor.loadedPreset.writeTo (*root->createNewChildElement (LoadedPresetName::elementName));
    return root;
}

juce::ValueTree SessionState::createDocument (ZelvoraAudioProcessor& processor)
{
    // The same document as createXml, as a ValueTree.
    return juce::ValueTree::fromXml (*createXml (processor));
}

void SessionState::write (ZelvoraAudioProcessor& processor, juce::MemoryBlock& destination)
{
    // Wraps the text in the envelope that parseBinaryEnvelope reads back.
    juce::AudioProcessor::copyXmlToBinary (*createXml (processor), destination);
}

void SessionState::read (ZelvoraAudioProcessor& processor, const void* data, int sizeInBytes)
{
    // Unreadable data changes nothing; a readable document restores what it stores, the master
    // volume included.
    if (auto xml = StoredXml::parseBinaryEnvelope (data, sizeInBytes))
        applyDocument (processor, *xml);
}

/*
 * Turns a list of health events and a summary into two text formats and writes them to disk.
 * makeCsv emits a commented header and then one row per event in list order. makeJson emits the
 * summary, then walks the list backwards and skips normal events until maxJsonEvents are written.
 * Both build their text in a stream fixed to the classic locale, and writeReplacing stores the
 * result through a temporary file.
 */
#include "master/HealthReport.h"

#include <iomanip>
#include <locale>
#include <sstream>

namespace HealthReport
{
namespace
{
const char* const csvHeaderTitle = "# ZELVORA Diagnostic Log";
const char* const csvColumns = "# timestamp_ms,peak_db,gain_reduction_db,pre_limiter_db,event_type";

// The classic locale keeps the decimal point a dot with no digit grouping, whatever the user's
// locale, so the numbers stay machine-readable.
std::ostringstream makeStream()
{
    std::ostringstream out;
    out.imbue (std::locale::classic());
    return out;
}

// The timestamp is inserted before std::fixed takes effect, and the dB fields then get one
// decimal, so -3.14159 prints as -3.1.
void writeJsonEvent (std::ostringstream& out, const HealthEvent& e)
{
    out << "{\"t\":" << e.timeMs << std::fixed << std::setprecision (1)
        << ",\"peak\":" << e.outputPeakDb
        << ",\"gr\":" << e.gainReductionDb
        << ",\"pre\":" << e.preLimiterDb
        << ",\"type\":" << e.type << "}";
    // Clears fixed notation so later numbers in the stream are not forced into it.
    out.unsetf (std::ios_base::floatfield);
}
}

juce::String csvFileName (juce::Time localTime)
{
    return "ZELVORA_diagnostic_" + localTime.formatted ("%Y%m%d_%H%M%S") + ".csv";
}

juce::String makeCsv (const std::vector<HealthEvent>& events, const HealthSummary& summary,
                      const juce::String& exportedAt)
{
    auto out = makeStream();
    out << csvHeaderTitle << "\n"
        << "# Exported: " << exportedAt.toStdString() << "\n"
        << "# Total entries: " << events.size() << "\n"
        << "# Summary - Heavy limiting events: " << summary.heavyLimitingEvents
        << ", Peak spikes: " << summary.peakSpikes
        << ", Potential clips: " << summary.potentialClips << "\n"
        << "#\n"
        << csvColumns << "\n";

    // Rows use the stream's default float formatting, unlike the JSON events.
    for (const auto& e : events)
        out << e.timeMs << "," << e.outputPeakDb << "," << e.gainReductionDb << ","
            << e.preLimiterDb << "," << e.type << "\n";

    return juce::String (out.str());
}

juce::String makeJson (const std::vector<HealthEvent>& events, const HealthSummary& summary)
{
    const char* const eol = "\r\n";
    auto out = makeStream();
    out << "{" << eol
        << "  \"summary\": {" << eol
        << "    \"totalEntries\": " << summary.totalEntries << "," << eol
        << "    \"heavyLimitingEvents\": " << summary.heavyLimitingEvents << "," << eol
        << "    \"peakSpikes\": " << summary.peakSpikes << "," << eol
        << "    \"potentialClips\": " << summary.potentialClips << "," << eol
        << "    \"currentHealthScore\": " << summary.healthScore << eol
        << "  }," << eol
        << "  \"recentEvents\": [" << eol;

    int written = 0;
    // Reverse iteration puts the newest event first; written counts only emitted events, so
    // skipped normal events do not use up the limit.
    for (auto it = events.rbegin(); it != events.rend() && written < maxJsonEvents; ++it)
    {
        if (it->type == HealthEvent::normal)
            continue;
        // The separator goes before each event after the first, so the array never ends in a
        // comma.
        if (written > 0)
            out << "," << eol;
        out << "    ";
        writeJsonEvent (out, *it);
        ++written;
    }
    if (written > 0)
        out << eol;

    out << "  ]" << eol << "}";
    return juce::String (out.str());
}

bool writeReplacing (const juce::File& target, const juce::String& text)
{
    // A default-constructed File or a missing parent directory fails before any temporary file is
    // made.
    if (target == juce::File() || ! target.getParentDirectory().isDirectory())
        return false;

    juce::TemporaryFile temp (target);
    {
        // The stream has its own scope, so it is closed before the temporary file is moved over
        // the target; on an early return, the TemporaryFile destructor removes the temporary file.
        juce::FileOutputStream stream (temp.getFile());
        if (! stream.openedOk())
            return false;
        const auto utf8 = text.toStdString();
        if (! stream.write (utf8.data(), utf8.size()))
            return false;
        stream.flush();
        if (stream.getStatus().failed())
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}
}

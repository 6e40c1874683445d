#pragma once

#include "master/HealthEvent.h"

#include <vector>

// The diagnostic files of the health monitor: the CSV export and the JSON snapshot.
// Message thread only.
namespace HealthReport
{
constexpr int maxJsonEvents = 100;

// "ZELVORA_diagnostic_YYYYMMDD_HHMMSS.csv" for the given local time.
juce::String csvFileName (juce::Time localTime);

// Six header lines, then one row per event, oldest first, every type included.
juce::String makeCsv (const std::vector<HealthEvent>& events, const HealthSummary& summary,
                      const juce::String& exportedAt);

// Summary plus up to 100 events that are not normal, newest first; CR LF line ends, none at the end.
juce::String makeJson (const std::vector<HealthEvent>& events, const HealthSummary& summary);

// Writes through a temporary file beside the target that then replaces it, so a failed
// write never leaves a half-written file. Returns whether the target now holds the text.
bool writeReplacing (const juce::File& target, const juce::String& text);
}

/*
 * Turns the command-line arguments into a `RenderOptions` value, or into a one-line error. Flags
 * are read left to right, and a later repeat of the same flag overwrites the earlier one, except
 * `--set`, which adds to a list. File paths resolve against the working directory. Cross-flag
 * rules are checked only after every argument has been read.
 */
#include "RenderOptions.h"

namespace
{
constexpr double minSampleRate = 8000.0;
constexpr double maxSampleRate = 384000.0;
constexpr int maxBlockSize = 65536;
constexpr double maxSeconds = 3600.0;
}

juce::String RenderOptions::usage()
{
    return "usage: zelvora-render --out FILE.wav [--midi FILE.mid] [--seconds S] [--sample-rate SR] "
           "[--block N] [--set ID=VALUE ...] [--state FILE] [--preset NAME|FILE] "
           "[--sequence [--pattern FILE] [--midi-out FILE.mid]] "
           "[--save-preset FILE.zelvora [--category C] [--author A] [--tags \"t1 t2\"] [--comment TEXT]]";
}

// On any failure this returns `nullopt` at once with `error` set, so later arguments are not
// examined.
std::optional<RenderOptions> RenderOptions::parse (const juce::StringArray& args, juce::String& error)
{
    RenderOptions o;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& flag = args[i];
        // Consumes the next argument as this flag's value by advancing `i`, so the loop skips over
        // it.
        auto value = [&] () -> std::optional<juce::String> {
            if (i + 1 >= args.size())
            {
                error = flag + " needs a value";
                return std::nullopt;
            }
            return args[++i];
        };
        // Accepts only digit, dot, exponent and sign characters, within [lo, hi] inclusive. For
        // example, `--sample-rate 7999` is rejected.
        auto number = [&] (double lo, double hi) -> std::optional<double> {
            auto v = value();
            if (! v)
                return std::nullopt;
            const auto text = v->trim();
            if (! text.containsOnly ("0123456789.eE+-") || text.isEmpty() || text.getDoubleValue() < lo || text.getDoubleValue() > hi)
            {
                error = flag + " expects a number from " + juce::String (lo) + " to " + juce::String (hi) + ", got \"" + *v + "\"";
                return std::nullopt;
            }
            return text.getDoubleValue();
        };

        if (flag == "--out")
        {
            auto v = value();
            if (! v)
                return std::nullopt;
            o.out = juce::File::getCurrentWorkingDirectory().getChildFile (*v);
        }
        else if (flag == "--sequence")
        {
            o.sequence = true;
        }
        else if (flag == "--midi-out")
        {
            auto v = value();
            if (! v)
                return std::nullopt;
            o.midiOut = juce::File::getCurrentWorkingDirectory().getChildFile (*v);
        }
        else if (flag == "--save-preset")
        {
            auto v = value();
            if (! v)
                return std::nullopt;
            o.savePreset = juce::File::getCurrentWorkingDirectory().getChildFile (*v);
        }
        else if (flag == "--category" || flag == "--author" || flag == "--tags" || flag == "--comment")
        {
            auto v = value();
            if (! v)
                return std::nullopt;
            (flag == "--category" ? o.presetCategory : flag == "--author" ? o.presetAuthor
                                                     : flag == "--tags"   ? o.presetTags
                                                                          : o.presetComment) = *v;
        }
        else if (flag == "--preset")
        {
            auto v = value();
            if (! v)
                return std::nullopt;
            o.preset = *v;
        }
        else if (flag == "--midi" || flag == "--state" || flag == "--pattern")
        {
            auto v = value();
            if (! v)
                return std::nullopt;
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (*v);
            // These inputs must already exist when parsing. `run` checks `existsAsFile` again
            // before using them.
            if (! file.existsAsFile())
            {
                error = "cannot read " + *v;
                return std::nullopt;
            }
            (flag == "--midi" ? o.midi : flag == "--state" ? o.state : o.pattern) = file;
        }
        else if (flag == "--seconds")
        {
            auto v = number (0.001, maxSeconds);
            if (! v)
                return std::nullopt;
            o.seconds = *v;
        }
        else if (flag == "--sample-rate")
        {
            auto v = number (minSampleRate, maxSampleRate);
            if (! v)
                return std::nullopt;
            o.sampleRate = *v;
        }
        else if (flag == "--block")
        {
            // Parsed as a double and then truncated, so "64.9" gives a block size of 64.
            auto v = number (1, maxBlockSize);
            if (! v)
                return std::nullopt;
            o.blockSize = (int) *v;
        }
        else if (flag == "--set")
        {
            auto v = value();
            if (! v)
                return std::nullopt;
            // The split is at the first '=', so "gain=a=b" yields id "gain" and value "a=b". An
            // empty id is rejected, but an empty value is kept for `run` to reject.
            if (! v->containsChar ('=') || v->upToFirstOccurrenceOf ("=", false, false).trim().isEmpty())
            {
                error = "--set expects ID=VALUE, got \"" + *v + "\"";
                return std::nullopt;
            }
            o.sets.emplace_back (v->upToFirstOccurrenceOf ("=", false, false).trim(),
                                 v->fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else
        {
            error = "unknown argument \"" + flag + "\"";
            return std::nullopt;
        }
    }

    // Saving a preset can stand alone, so `--out` is required only when no preset is being saved.
    const bool saving = o.savePreset != juce::File();
    if (o.out == juce::File() && ! saving)
    {
        error = "--out FILE.wav is required";
        return std::nullopt;
    }
    // `--pattern` without `--sequence` is allowed only when saving a preset, where the pattern is
    // stored rather than played. `--midi-out` always needs `--sequence`.
    if (! o.sequence && ((o.pattern != juce::File() && ! saving) || o.midiOut != juce::File()))
    {
        error = "--pattern and --midi-out need --sequence";
        return std::nullopt;
    }
    if (! saving && (o.presetCategory.isNotEmpty() || o.presetAuthor.isNotEmpty() || o.presetTags.isNotEmpty()
                     || o.presetComment.isNotEmpty()))
    {
        error = "--category, --author, --tags and --comment need --save-preset";
        return std::nullopt;
    }
    return o;
}

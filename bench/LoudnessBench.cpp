#include "LoudnessBench.h"

#include "PresetLoudness.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <map>

namespace
{
using PresetLoudness::Material;

struct Row
{
    const char* preset;
    bool sequence;
};

constexpr Row rows[] = { { "Twang Bass", false }, { "Super Lead", false }, { "Zelvora I", false },
                         { "ZelvoraSeq I", true }, { "ZelvoraSeq II", true } };
constexpr Material materials[] = { Material::riff, Material::chord, Material::pattern };

struct Figures
{
    double lufs = -HUGE_VAL;
    std::array<double, PresetLoudness::octaveCentres.size()> bands {};
    int clips = -1;
};

// Presets with random start phases, unison or random modulation differ from render to render:
// the figures are means over a few renders (loudness in LU, bands in power), clips the most seen.
constexpr int rendersPerFigure = 4;

Figures measure (const char* preset, Material m, const juce::StringArray& extra = {})
{
    Figures f;
    double lufsSum = 0.0;
    std::array<double, PresetLoudness::octaveCentres.size()> power {};
    for (int k = 0; k < rendersPerFigure; ++k)
    {
        const auto render = PresetLoudness::render (ZELVORA_RENDER_PATH, preset, m, extra);
        lufsSum += PresetLoudness::momentaryMaxLufs (render.audio, render.sampleRate);
        const auto bands = PresetLoudness::octaveBandsDb (render.audio, render.sampleRate);
        for (size_t b = 0; b < power.size(); ++b)
            power[b] += std::pow (10.0, bands[b] / 10.0);
        f.clips = std::max (f.clips, PresetLoudness::healthFigure (render.output, "clips"));
    }
    f.lufs = lufsSum / rendersPerFigure;
    for (size_t b = 0; b < power.size(); ++b)
        f.bands[b] = 10.0 * std::log10 (power[b] / rendersPerFigure);
    return f;
}

juce::Identifier key (const Row& r, Material m)
{
    return juce::String (r.preset).removeCharacters (" ()") + "_" + PresetLoudness::materialName (m);
}

juce::var toVar (const Figures& f)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("lufs", f.lufs);
    juce::Array<juce::var> bands;
    for (double b : f.bands)
        bands.add (b);
    o->setProperty ("bands", bands);
    return juce::var (o);
}

Figures fromVar (const juce::var& v)
{
    Figures f;
    f.lufs = (double) v["lufs"];
    if (auto* bands = v["bands"].getArray())
        for (size_t b = 0; b < f.bands.size() && (int) b < bands->size(); ++b)
            f.bands[b] = (double) (*bands)[(int) b];
    return f;
}
}

void runLoudnessBench (const char* mode, const char* directory)
{
    const bool save = mode != nullptr && std::strcmp (mode, "save") == 0 && directory != nullptr;
    const bool against = mode != nullptr && std::strcmp (mode, "against") == 0 && directory != nullptr;
    const juce::File figuresFile = directory != nullptr ? juce::File::getCurrentWorkingDirectory().getChildFile (directory).getChildFile ("loudness.json")
                                                        : juce::File();
    juce::var saved;
    if (against)
        saved = juce::JSON::parse (figuresFile);

    std::printf ("\nFactory preset loudness: momentary maximum (EBU R128, 400 ms), LUFS, mean of %d renders; "
                 "clips = pre-limiter blocks above 0.99\n", rendersPerFigure);
    std::printf ("%-14s %9s %9s %9s   %s\n", "preset", "riff", "chord", "pattern", against ? "change (LU) / octave balance moved (dB)" : "");

    std::map<Material, std::pair<double, double>> spread;   // lowest, highest
    juce::DynamicObject::Ptr out = new juce::DynamicObject();
    for (const auto& r : rows)
    {
        std::printf ("%-14s", r.preset);
        juce::String moved;
        for (auto m : materials)
        {
            if (m == Material::pattern && ! r.sequence)
            {
                std::printf (" %9s", "-");
                continue;
            }
            const auto f = measure (r.preset, m);
            std::printf (" %9.1f", f.lufs);
            if (f.clips != 0)
                std::printf ("(clips %d)", f.clips);
            auto& s = spread.try_emplace (m, HUGE_VAL, -HUGE_VAL).first->second;
            s.first = std::min (s.first, f.lufs);
            s.second = std::max (s.second, f.lufs);
            out->setProperty (key (r, m), toVar (f));

            if (against && saved.hasProperty (key (r, m)))
            {
                const auto before = fromVar (saved.getProperty (key (r, m), {}));
                const double change = f.lufs - before.lufs;
                // Bands within 60 dB of the strongest; the rest hold only noise and tails.
                const double strongest = *std::max_element (before.bands.begin(), before.bands.end());
                double worst = 0.0;
                for (size_t b = 0; b < f.bands.size(); ++b)
                    if (before.bands[b] > strongest - 60.0)
                        worst = std::max (worst, std::abs (f.bands[b] - before.bands[b] - change));
                moved << " " << PresetLoudness::materialName (m) << " " << juce::String (change, 1) << " / "
                      << juce::String (worst, 2);
            }
        }
        std::printf ("   %s\n", moved.toRawUTF8());
    }
    std::printf ("%-14s", "spread (LU)");
    for (auto m : materials)
        std::printf (" %9.1f", spread[m].second - spread[m].first);
    std::printf ("\n");

    if (save)
    {
        figuresFile.getParentDirectory().createDirectory();
        figuresFile.replaceWithText (juce::JSON::toString (juce::var (out.get())));
        std::printf ("saved to %s\n", figuresFile.getFullPathName().toRawUTF8());
    }
}

void runLoudnessTry (const char* preset, const juce::StringArray& extra)
{
    for (auto m : materials)
    {
        const auto f = measure (preset, m, extra);
        std::printf ("%-8s %7.2f LUFS  clips %d  bands", PresetLoudness::materialName (m), f.lufs, f.clips);
        for (double b : f.bands)
            std::printf (" %6.1f", b);
        std::printf ("\n");
    }
}

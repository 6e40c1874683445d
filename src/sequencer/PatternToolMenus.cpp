#include "sequencer/PatternToolMenus.h"
#include "sequencer/PatternTools.h"

namespace PatternToolMenus
{
namespace
{
constexpr std::array<const char*, numSeqBanks> bankLetters { "A", "B", "C", "D" };

juce::String severityLabel (int severity)
{
    switch (severity)
    {
        case 1: return "1 - Narrow (C4 area)";
        case 5: return "5 - Medium (~3 octaves)";
        case 10: return "10 - Full Range (-1 to 9)";
        default: return juce::String (severity);
    }
}

MenuDescription threeStrengths (int firstId, const char* subtle, const char* medium, const char* wild)
{
    MenuDescription m;
    m.add (subtle, firstId);
    m.add (medium, firstId + 1);
    m.add (wild, firstId + 2);
    return m;
}
}

MenuDescription noteMenu (int severity)
{
    using Ids = PatternTools::NoteMenu;
    MenuDescription m;
    m.addHeader ("Note Range Severity");
    for (int s = Ids::severityFirst; s <= Ids::severityLast; ++s)
        m.add (severityLabel (s), s, s == severity);
    m.addSeparator();
    m.addHeader ("Constrained Randomize");
    m.add ("Randomize Pitch Only (keep rhythm/velocity/pan)", Ids::pitchOnly);
    m.add ("Randomize Rhythm Only (toggle on/off steps)", Ids::rhythmOnly);
    m.add ("Preserve Root Notes (randomize only non-toggled)", Ids::preserveRoots);
    return m;
}

MenuDescription panMenu()
{
    using Ids = PatternTools::PanMenu;
    MenuDescription m;
    m.addHeader ("Pan Randomize Constraints");
    m.add ("Full Random (-1 to +1)", Ids::full);
    m.add ("Narrow (center-biased, -0.4 to +0.4)", Ids::narrow);
    m.add ("Left Half Only (-1 to 0)", Ids::leftHalf);
    m.add ("Right Half Only (0 to +1)", Ids::rightHalf);
    m.add ("Keep Existing Spread (shuffle pans between steps)", Ids::keepSpread);
    return m;
}

MenuDescription velocityMenu()
{
    using Ids = PatternTools::VelocityMenu;
    MenuDescription m;
    m.addHeader ("Velocity Constraints");
    m.add ("Full Random (0-100)", Ids::full);
    m.add ("Soft (20-60)", Ids::soft);
    m.add ("Hard (60-100)", Ids::hard);
    m.add ("Accented (alternate high/low)", Ids::accented);
    m.add ("Ramp Up (low to high across steps)", Ids::rampUp);
    m.add ("Ramp Down (high to low across steps)", Ids::rampDown);
    return m;
}

MenuDescription behaviourMenu()
{
    using Ids = PatternTools::BehaviourMenu;
    MenuDescription m;
    m.addHeader ("Behavior Constraints");
    m.add ("All Behaviors (Normal/Shift/Stutter/Snag/Skip)", Ids::all);
    m.add ("Rhythmic Only (Normal/Skip)", Ids::rhythmic);
    m.add ("Glitchy (Stutter/Skip)", Ids::glitchy);
    m.add ("Legato (Normal/Snag)", Ids::legato);
    m.add ("No Skips (Normal/Shift/Stutter/Snag)", Ids::noSkips);
    return m;
}

MenuDescription mutateMenu()
{
    using Ids = PatternTools::MutateMenu;
    MenuDescription m;
    m.addHeader ("MUTATE Pattern");
    m.addSubmenu ("Mutate Pitch", threeStrengths (Ids::pitchSubtle, "Subtle (+-2 semitones)", "Medium (+-5 semitones)",
                                                  "Wild (+-12 semitones)"));
    m.addSubmenu ("Mutate Rhythm", threeStrengths (Ids::rhythmSubtle, "Subtle (1-2 flips)", "Medium (3-4 flips)",
                                                   "Wild (5-8 flips)"));
    m.addSubmenu ("Mutate Velocity", threeStrengths (Ids::velocitySubtle, "Subtle (+-10)", "Medium (+-20)", "Wild (+-40)"));
    m.addSeparator();
    m.add ("Evolve Denser (add steps)", Ids::evolveDenser);
    m.add ("Evolve Sparser (remove steps)", Ids::evolveSparser);
    m.addSeparator();

    MenuDescription crossbreed;
    for (const auto& c : Ids::crossbreeds)
        crossbreed.add (juce::String ("Bank ") + bankLetters[(size_t) c.bankA] + " x Bank " + bankLetters[(size_t) c.bankB], c.id);
    m.addSubmenu ("Crossbreed Banks", std::move (crossbreed));
    return m;
}
}

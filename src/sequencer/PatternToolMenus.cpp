/*
 * Builds the pattern-tool right-click menus as MenuDescription data. Each item carries an id from
 * PatternTools' menu-id structs, so the chosen id can be handed to the matching apply function.
 * noteMenu lists ten severities with the current one ticked, followed by the constrained
 * randomisers. The pan, velocity and behaviour menus are single headed lists. mutateMenu nests
 * three-strength submenus plus a crossbreed submenu generated from the PatternTools crossbreed
 * table.
 */
#include "sequencer/PatternToolMenus.h"
#include "sequencer/PatternTools.h"
#include <initializer_list>

namespace PatternToolMenus
{
namespace
{
// One letter per bank index, with bank 0 as "A". The crossbreed table's bank numbers index into
// it.
constexpr std::array<const char*, numSeqBanks> bankLetters { "A", "B", "C", "D" };

juce::String severityLabel (int severity)
{
    // Only severities 1, 5 and 10 get descriptive labels. Every other severity shows as its bare
    // number; for example, 3 shows as "3".
    switch (severity)
    {
        case 1: return "1 - Narrow (C4 area)";
        case 5: return "5 - Medium (~3 octaves)";
        case 10: return "10 - Full Range (-1 to 9)";
        default: return juce::String (severity);
    }
}

// Gives the three strengths consecutive ids firstId..firstId+2. This relies on each
// Subtle/Medium/Wild triple being consecutive, as pitch 10, 11, 12 are.
MenuDescription threeStrengths (int firstId, const char* subtle, const char* medium, const char* wild)
{
    MenuDescription m;
    m.add (subtle, firstId);
    m.add (medium, firstId + 1);
    m.add (wild, firstId + 2);
    return m;
}

// One label and id pair, so the list menus can be written as brace-initialised lists.
struct Item
{
    const char* text;
    int id;
};

// A heading over a plain list of items: the constraint menus.
MenuDescription headedList (const char* heading, std::initializer_list<Item> items)
{
    MenuDescription m;
    m.addHeader (heading);
    for (const auto& i : items)
        m.add (i.text, i.id);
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
    return headedList ("Pan Randomize Constraints",
                       { { "Full Random (-1 to +1)", Ids::full },
                         { "Narrow (center-biased, -0.4 to +0.4)", Ids::narrow },
                         { "Left Half Only (-1 to 0)", Ids::leftHalf },
                         { "Right Half Only (0 to +1)", Ids::rightHalf },
                         { "Keep Existing Spread (shuffle pans between steps)", Ids::keepSpread } });
}

MenuDescription velocityMenu()
{
    using Ids = PatternTools::VelocityMenu;
    return headedList ("Velocity Constraints",
                       { { "Full Random (0-100)", Ids::full },
                         { "Soft (20-60)", Ids::soft },
                         { "Hard (60-100)", Ids::hard },
                         { "Accented (alternate high/low)", Ids::accented },
                         { "Ramp Up (low to high across steps)", Ids::rampUp },
                         { "Ramp Down (high to low across steps)", Ids::rampDown } });
}

MenuDescription behaviourMenu()
{
    using Ids = PatternTools::BehaviourMenu;
    return headedList ("Behavior Constraints",
                       { { "All Behaviors (Normal/Shift/Stutter/Snag/Skip)", Ids::all },
                         { "Rhythmic Only (Normal/Skip)", Ids::rhythmic },
                         { "Glitchy (Stutter/Skip)", Ids::glitchy },
                         { "Legato (Normal/Snag)", Ids::legato },
                         { "No Skips (Normal/Shift/Stutter/Snag)", Ids::noSkips } });
}

MenuDescription mutateMenu()
{
    using Ids = PatternTools::MutateMenu;
    MenuDescription m;
    m.addHeader ("MUTATE Pattern");
    // Pitch strengths take ids pitchSubtle, pitchSubtle+1 and pitchSubtle+2, which the model's
    // applyMutateMenu maps onto its amount tables by the same offsets.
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
    // Items follow the table's order. For example, entry {56, 1, 2} becomes "Bank B x Bank C" with
    // id 56.
    for (const auto& c : Ids::crossbreeds)
        crossbreed.add (juce::String ("Bank ") + bankLetters[(size_t) c.bankA] + " x Bank " + bankLetters[(size_t) c.bankB], c.id);
    m.addSubmenu ("Crossbreed Banks", std::move (crossbreed));
    return m;
}
}

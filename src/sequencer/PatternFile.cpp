/*
 * Reads and writes the line-based pattern text. load splits each line into tokens, drops '#'
 * comments and dispatches on the first word. Global settings go straight to the model, while
 * banks, the current bank, the FX web and the bank loop are collected and applied after the last
 * line in a fixed order. The helper parsers return false or -1 on bad input and leave their output
 * untouched, so a bad line is reported and skipped. write emits the model's state as the same
 * statements load reads.
 */
#include "sequencer/PatternFile.h"

#include <optional>

namespace
{
// The index of each word is the value stored in step.behaviour, both by load and by write.
const std::array<const char*, 5> behaviourWords { "normal", "shift", "stutter", "snag", "skip" };
// Index r names step.ramps[r], in both directions.
const std::array<const char*, StepRamp::count> rampWords { "pan", "att", "dec", "sus", "rel" };
// A ramp duration must equal one of these exactly: "0.5" is accepted, "0.6" is not.
const std::array<float, 4> rampDurations { 0.25f, 0.5f, 0.75f, 1.0f };

// Only digits with leading signs pass, so "12a" or "1.5" fail instead of being cut short by
// getIntValue. The range is inclusive, and out stays unchanged on failure.
bool parseInt (const juce::String& text, int lo, int hi, int& out)
{
    const auto t = text.trim();
    if (t.isEmpty() || ! t.trimCharactersAtStart ("-+").containsOnly ("0123456789"))
        return false;
    const int v = t.getIntValue();
    if (v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// Like parseInt but allows '.'; there is no exponent form, so "1e3" fails.
bool parseFloat (const juce::String& text, float lo, float hi, float& out)
{
    const auto t = text.trim();
    if (t.isEmpty() || ! t.trimCharactersAtStart ("-+").containsOnly ("0123456789."))
        return false;
    const float v = t.getFloatValue();
    if (v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// One letter A to D in either case gives 0..3: "b" gives 1; anything else gives -1.
int parseBankLetter (const juce::String& text)
{
    const auto t = text.trim().toUpperCase();
    if (t.length() != 1 || t[0] < 'A' || t[0] > 'D')
        return -1;
    return (int) (t[0] - 'A');
}

// Matches the whole text case-insensitively with no trimming; out stays unchanged on failure.
bool parseOnOff (const juce::String& text, bool& out)
{
    if (text.equalsIgnoreCase ("on"))
        out = true;
    else if (text.equalsIgnoreCase ("off"))
        out = false;
    else
        return false;
    return true;
}

// Linear, case-insensitive search by name; -1 when nothing matches.
int findScale (const juce::String& name)
{
    for (int i = 0; i < Scales::numScales; ++i)
        if (name.equalsIgnoreCase (Scales::get (i).name))
            return i;
    return -1;
}

int findKey (const juce::String& name)
{
    for (int k = 0; k < Scales::numKeys; ++k)
        if (name.equalsIgnoreCase (Scales::keyName (k)))
            return k;
    return -1;
}

int findDivision (const juce::String& name)
{
    for (int d = 0; d < StepTiming::numDivisions; ++d)
        if (name.equalsIgnoreCase (StepTiming::divisionName (d)))
            return d;
    return -1;
}

juce::String fail (const juce::String& why) { return why; }

// Effects by index 0..11 or by name, in the web's order.
constexpr std::array<const char*, FxBankSnapshot::numEffects> effectWords {
    "reverb", "delay", "distortion", "halftime", "width", "stretch", "stutter", "flanger", "bitcrush", "freqshift", "ringmod", "tapestop"
};

// Names are tried first, then a plain index: "halftime" and "3" both give 3.
int findEffect (const juce::String& word)
{
    for (size_t e = 0; e < effectWords.size(); ++e)
        if (word.equalsIgnoreCase (effectWords[e]))
            return (int) e;
    int i = -1;
    return parseInt (word, 0, FxBankSnapshot::numEffects - 1, i) ? i : -1;
}

// "mix=0.5", "pan=-0.2", "pitch=7" into the FX web settings of one effect (or the master's,
// without pitch, for effect -1).
juce::String applyFxAttribute (const juce::String& token, FxBankSnapshot& fx, int effect)
{
    // A token without '=' gets the whole token as key and an empty value, which no parse accepts,
    // so it ends in the error.
    const auto key = token.upToFirstOccurrenceOf ("=", false, false).toLowerCase();
    const auto value = token.fromFirstOccurrenceOf ("=", false, false);
    float f = 0.0f;
    // Effect -1 selects the master's mix and pan; pitch is only read for an effect.
    auto& mix = effect < 0 ? fx.masterMix : fx.level[(size_t) effect];
    auto& pan = effect < 0 ? fx.masterPan : fx.pan[(size_t) effect];
    if (key == "mix" && parseFloat (value, 0.0f, 1.0f, f)) { mix = f; return {}; }
    if (key == "pan" && parseFloat (value, -1.0f, 1.0f, f)) { pan = f; return {}; }
    if (effect >= 0 && key == "pitch" && parseFloat (value, -FxBankSnapshot::maxPitch, FxBankSnapshot::maxPitch, f))
    {
        fx.pitch[(size_t) effect] = f;
        return {};
    }
    return fail ("cannot read '" + token + "'");
}

// Reads one step attribute into the step; returns an empty string or what was wrong.
juce::String applyStepAttribute (const juce::String& token, SeqStep& step)
{
    // "off" only clears active; the step's other attributes on the line still apply, in any order.
    if (token.equalsIgnoreCase ("off"))
    {
        step.active = false;
        return {};
    }

    const auto key = token.upToFirstOccurrenceOf ("=", false, false).toLowerCase();
    const auto value = token.fromFirstOccurrenceOf ("=", false, false);
    // The key needs an '=' and a non-empty value after it.
    if (! token.containsChar ('=') || value.isEmpty())
        return fail ("cannot read '" + token + "'");

    int i = 0;
    float f = 0.0f;
    // A repeated key overwrites the earlier value, so the last one on the line wins.
    if (key == "vel" && parseInt (value, 0, 100, i)) { step.velocity = i; return {}; }
    if (key == "oct" && parseInt (value, -4, 4, i)) { step.octave = i; return {}; }
    if (key == "pan" && parseFloat (value, -1.0f, 1.0f, f)) { step.pan = f; return {}; }
    if (key == "att" && parseInt (value, 0, 100, i)) { step.attack = i; return {}; }
    if (key == "dec" && parseInt (value, 0, 100, i)) { step.decay = i; return {}; }
    if (key == "sus" && parseInt (value, 0, 100, i)) { step.sustain = i; return {}; }
    if (key == "rel" && parseInt (value, 0, 100, i)) { step.release = i; return {}; }
    // stutter=N also sets the behaviour; a later beh= replaces the behaviour but keeps the count.
    if (key == "stutter" && parseInt (value, 2, 8, i))
    {
        step.behaviour = StepBehaviour::stutter;
        step.stutterCount = i;
        return {};
    }
    // An unknown behaviour word falls through to the error at the end.
    if (key == "beh")
    {
        for (size_t b = 0; b < behaviourWords.size(); ++b)
            if (value.equalsIgnoreCase (behaviourWords[b]))
            {
                step.behaviour = (int) b;
                return {};
            }
    }
    // Example: "knob=cutoff:0.4" stores 0.4 under "cutoff"; the id is what comes before the first
    // ':'.
    if (key == "knob")
    {
        // A recorded knob value: the parameter's id and its normalised value.
        const auto id = value.upToFirstOccurrenceOf (":", false, false);
        if (id.isNotEmpty() && value.containsChar (':') && parseFloat (value.fromFirstOccurrenceOf (":", false, false), 0.0f, 1.0f, f))
        {
            step.recordedValues[id] = f;
            return {};
        }
    }
    if (key == "ramp")
    {
        // Example: "att:10:80:1" gives four parts and sets ramps[2] to start 10, end 80, duration
        // 1, enabled.
        const auto parts = juce::StringArray::fromTokens (value, ":", "");
        int start = 0, end = 0;
        float duration = 0.0f;
        // The size check sits in the loop condition, so a wrong part count never enters the loop
        // and ends in the error.
        for (size_t r = 0; r < rampWords.size() && parts.size() == 4; ++r)
        {
            if (! parts[0].equalsIgnoreCase (rampWords[r]))
                continue;
            // Any bad number breaks out to the error, leaving the ramp as it was.
            if (! parseInt (parts[1], 0, 100, start) || ! parseInt (parts[2], 0, 100, end)
                || ! parseFloat (parts[3], 0.25f, 1.0f, duration)
                || std::find (rampDurations.begin(), rampDurations.end(), duration) == rampDurations.end())
                break;
            step.ramps[r] = { start, end, duration, true };
            return {};
        }
    }
    return fail ("cannot read '" + token + "'");
}
}

namespace PatternFile
{
// Plain numbers are tried first, so "60" gives 60, while "-1" fails there and again at the letter
// test.
int parseNote (const juce::String& text)
{
    const auto t = text.trim();
    int number = 0;
    if (parseInt (t, 0, 127, number))
        return number;

    if (t.isEmpty())
        return -1;
    static const std::array<int, 7> letterPitch { 9, 11, 0, 2, 4, 5, 7 };   // A..G
    const auto letter = juce::CharacterFunctions::toUpperCase (t[0]);
    if (letter < 'A' || letter > 'G')
        return -1;

    // Example: "Eb1" is E = 4, flat gives 3, octave 1 gives (1 + 1) x 12 + 3 = 27; "C-1" gives 0.
    int pitch = letterPitch[(size_t) (letter - 'A')];
    auto rest = t.substring (1);
    // Only a lowercase 'b' means flat; the letter itself was upper-cased, so "bb3" is B flat.
    if (rest.startsWithChar ('#'))
    {
        ++pitch;
        rest = rest.substring (1);
    }
    else if (rest.startsWithChar ('b'))
    {
        --pitch;
        rest = rest.substring (1);
    }

    int octave = 0;
    if (! parseInt (rest, -1, 9, octave))
        return -1;
    const int note = (octave + 1) * 12 + pitch;
    // Results outside 0..127 are rejected: "Cb-1" gives -1 and "G#9" gives 128.
    return note >= 0 && note <= 127 ? note : -1;
}

Result load (const juce::String& text, SequencerModel& model, SequencerHost& host)
{
    Result result;
    // Starts from the model's banks; only banks named in the text are written back, so the others
    // keep their contents.
    std::array<SeqBank, numSeqBanks> banks;
    // A bank is cleared only on its first mention; naming it again just makes it the target.
    std::array<bool, numSeqBanks> bankNamed {};
    for (int b = 0; b < numSeqBanks; ++b)
        banks[(size_t) b] = model.getBank (b);

    // Step lines before any bank line go to bank A, which is cleared on their first use.
    int bank = 0;
    int currentBank = -1;
    int bankLoopStart = -1, bankLoopCount = 0;
    bool bankLoopOff = false;
    // fx and fxmaster lines build on this copy, which reaches the model only after the last line.
    std::optional<FxBankSnapshot> webSettings;

    auto lines = juce::StringArray::fromLines (text);
    for (int lineIndex = 0; lineIndex < lines.size(); ++lineIndex)
    {
        // A token starting with '#' drops it and everything after, so "step 1 C2 # kick" keeps
        // three tokens, while "D#2" stays a note.
        auto tokens = juce::StringArray::fromTokens (lines[lineIndex], " \t", "");
        for (int t = 0; t < tokens.size(); ++t)
            if (tokens[t].startsWithChar ('#'))
            {
                tokens.removeRange (t, tokens.size() - t);
                break;
            }
        tokens.removeEmptyStrings();
        if (tokens.isEmpty())
            continue;

        // Only the keyword is lowered; the other tokens are matched case-insensitively by their
        // own parsers.
        const auto word = tokens[0].toLowerCase();
        juce::String problem;
        int i = 0;
        float f = 0.0f;
        bool flag = false;

        // Every branch checks its token count and values before acting, so a line that fails any
        // check changes nothing and reaches the error branch.
        if (word == "bpm" && tokens.size() == 2 && parseFloat (tokens[1], 20.0f, 300.0f, f))
            model.setBpmText (tokens[1]);
        else if (word == "division" && tokens.size() == 2 && findDivision (tokens[1]) >= 0)
            model.setNoteDivision (findDivision (tokens[1]));
        else if (word == "cut" && tokens.size() == 3 && tokens[1].equalsIgnoreCase ("step") && parseOnOff (tokens[2], flag))
            model.setNoteCutOnStep (flag);
        else if (word == "cut" && tokens.size() == 3 && tokens[1].equalsIgnoreCase ("loopend") && parseOnOff (tokens[2], flag))
            model.setNoteCutOnLoopEnd (flag);
        else if (word == "keylock" && tokens.size() == 2 && tokens[1].equalsIgnoreCase ("off"))
            model.setKeyLockEnabled (false);
        else if (word == "keylock" && tokens.size() >= 3 && findKey (tokens[1]) >= 0
                 && findScale (tokens.joinIntoString (" ", 2)) >= 0)
        {
            model.setKey (findKey (tokens[1]));
            model.setScale (findScale (tokens.joinIntoString (" ", 2)));
            model.setKeyLockEnabled (true);
        }
        else if (word == "bankloop" && tokens.size() == 2 && tokens[1].equalsIgnoreCase ("off"))
            bankLoopOff = true;
        else if (word == "bankloop" && tokens.size() == 3 && parseBankLetter (tokens[1]) >= 0
                 && parseInt (tokens[2], 2, 4, i))
        {
            bankLoopStart = parseBankLetter (tokens[1]);
            bankLoopCount = i;
        }
        else if (word == "autoadvance" && (tokens.size() == 2 || tokens.size() == 4) && parseInt (tokens[1], 0, 8, i)
                 && (tokens.size() == 2 || (tokens[2].equalsIgnoreCase ("probability") && parseFloat (tokens[3], 0.0f, 1.0f, f))))
        {
            model.setAutoAdvanceInterval (i);
            if (tokens.size() == 4)
                model.setTransitionProbability (f);
            else
                model.setTransitionImmediate();
        }
        else if (word == "param" && tokens.size() == 3 && host.hasParameter (tokens[1])
                 && parseFloat (tokens[2], -1.0e9f, 1.0e9f, f))
            host.setParameterPlain (tokens[1], f);
        else if (word == "bank" && (tokens.size() == 2 || tokens.size() == 4) && parseBankLetter (tokens[1]) >= 0
                 && (tokens.size() == 2 || (tokens[2].equalsIgnoreCase ("loop") && parseInt (tokens[3], 1, 16, i))))
        {
            bank = parseBankLetter (tokens[1]);
            if (! bankNamed[(size_t) bank])
            {
                banks[(size_t) bank] = SeqBank {};
                bankNamed[(size_t) bank] = true;
            }
            if (tokens.size() == 4)
                banks[(size_t) bank].loopLength = i;
        }
        else if (word == "fx" && tokens.size() >= 3 && findEffect (tokens[1]) >= 0 && parseOnOff (tokens[2], flag))
        {
            auto fx = webSettings.value_or (model.getFxMirror());
            const int effect = findEffect (tokens[1]);
            fx.enabled[(size_t) effect] = flag;
            for (int t = 3; t < tokens.size() && problem.isEmpty(); ++t)
                problem = applyFxAttribute (tokens[t], fx, effect);
            if (problem.isEmpty())
                webSettings = fx;
        }
        else if (word == "fxmaster" && tokens.size() >= 2)
        {
            auto fx = webSettings.value_or (model.getFxMirror());
            for (int t = 1; t < tokens.size() && problem.isEmpty(); ++t)
                problem = applyFxAttribute (tokens[t], fx, -1);
            if (problem.isEmpty())
                webSettings = fx;
        }
        else if (word == "wire" && tokens.size() == 2 && tokens[1].equalsIgnoreCase ("off"))
            model.setFxConnections ({});
        else if (word == "wire" && tokens.size() == 3 && findEffect (tokens[1]) >= 0 && findEffect (tokens[2]) >= 0
                 && findEffect (tokens[1]) != findEffect (tokens[2]))
        {
            auto wires = model.getFxConnections();
            wires[(size_t) findEffect (tokens[1])][(size_t) findEffect (tokens[2])] = true;
            model.setFxConnections (wires);
        }
        else if (word == "current" && tokens.size() == 2 && parseBankLetter (tokens[1]) >= 0)
            currentBank = parseBankLetter (tokens[1]);
        else if (word == "step" && tokens.size() >= 3 && parseInt (tokens[1], 1, 16, i) && parseNote (tokens[2]) >= 0)
        {
            // A step line clears its bank on first use, just as a bank line would.
            if (! bankNamed[(size_t) bank])
            {
                banks[(size_t) bank] = SeqBank {};
                bankNamed[(size_t) bank] = true;
            }
            // A fresh step, so any attribute left off the line takes the default, not the old
            // step's value; only the target's sound is kept.
            SeqStep step;
            step.note = parseNote (tokens[2]);
            step.active = true;
            for (int t = 3; t < tokens.size() && problem.isEmpty(); ++t)
                problem = applyStepAttribute (tokens[t], step);
            if (problem.isEmpty())
            {
                // Step numbers 1..16 become indices 0..15.
                auto& target = banks[(size_t) bank].steps[(size_t) (i - 1)];
                step.sound = target.sound;
                target = step;
            }
        }
        else
            problem = "cannot read '" + lines[lineIndex].trim() + "'";

        // Problems carry 1-based line numbers; statementsApplied counts the lines that succeeded.
        if (problem.isNotEmpty())
            result.problems.add ("line " + juce::String (lineIndex + 1) + ": " + problem);
        else
            ++result.statementsApplied;
    }

    // Banks go in first so that switching to the current bank and the FX web apply after them.
    for (int b = 0; b < numSeqBanks; ++b)
        if (bankNamed[(size_t) b])
            model.setBank (b, banks[(size_t) b]);

    if (currentBank >= 0)
        model.switchToBank (currentBank);
    // The web as the lines set it, whichever bank is current now.
    if (webSettings.has_value())
    {
        model.setFxMirror (*webSettings);
        model.pushFxMirrorToEngine();
    }
    // A bank loop start takes precedence over "bankloop off".
    if (bankLoopStart >= 0)
        model.setBankLoop (bankLoopStart, bankLoopCount);
    else if (bankLoopOff)
        model.setBankLoopOff();

    return result;
}

juce::String write (SequencerModel& model)
{
    // Commits the pads first so the banks read below include them.
    model.commitPadsToBank();

    juce::StringArray out;
    out.add ("# ZELVORA pattern");
    // One decimal place: 128 is written as "128.0", which parseFloat accepts.
    out.add ("bpm " + juce::String (model.getBpm(), 1));
    out.add (juce::String ("division ") + StepTiming::divisionName (model.getNoteDivision()));
    out.add (juce::String ("cut step ") + (model.isNoteCutOnStep() ? "on" : "off"));
    out.add (juce::String ("cut loopend ") + (model.isNoteCutOnLoopEnd() ? "on" : "off"));
    const auto& keyLock = model.getKeyLock();
    out.add (keyLock.enabled ? juce::String ("keylock ") + Scales::keyName (keyLock.key) + " " + Scales::get (keyLock.scale).name
                             : juce::String ("keylock off"));
    if (model.getTransitionMode() == SequencerModel::transitionProbability)
        out.add ("autoadvance " + juce::String (model.getAutoAdvanceInterval()) + " probability "
                 + juce::String (model.getTransitionProbabilityValue()));
    else
        out.add ("autoadvance " + juce::String (model.getAutoAdvanceInterval()));

    // Every bank is named, so on load each one is cleared before its steps come back.
    for (int b = 0; b < numSeqBanks; ++b)
    {
        const auto& bank = model.getBank (b);
        out.add (juce::String ("bank ") + juce::String::charToString ((juce::juce_wchar) ('A' + b)) + " loop "
                 + juce::String (bank.loopLength));
        for (int s = 0; s < numSeqSteps; ++s)
        {
            const auto& step = bank.steps[(size_t) s];
            if (! step.active && step.samePatternAs (SeqStep {}))
                continue;
            // The note is written as a MIDI number, which parseNote accepts first.
            juce::String line ("step " + juce::String (s + 1) + " " + juce::String (step.note));
            if (! step.active)
                line << " off";
            line << " vel=" << step.velocity << " oct=" << step.octave << " pan=" << juce::String (step.pan, 3);
            // The stutter count is clamped to 2..8 so it reads back; a behaviour outside the word
            // list writes nothing.
            if (step.behaviour == StepBehaviour::stutter)
                line << " stutter=" << juce::jlimit (2, 8, step.stutterCount);
            else if (step.behaviour >= 0 && step.behaviour < (int) behaviourWords.size())
                line << " beh=" << behaviourWords[(size_t) step.behaviour];
            line << " att=" << step.attack << " dec=" << step.decay << " sus=" << step.sustain << " rel=" << step.release;
            for (size_t r = 0; r < step.ramps.size(); ++r)
                if (step.ramps[r].enabled)
                    line << " ramp=" << rampWords[r] << ":" << step.ramps[r].start << ":" << step.ramps[r].end << ":"
                         << juce::String (step.ramps[r].duration);
            for (const auto& [id, value] : step.recordedValues)
                line << " knob=" << id << ":" << juce::String (value);
            out.add (line);
        }
    }

    const auto& fx = model.getFxMirror();
    // The master is always written; an effect only when it is on or has a non-zero mix, pan or
    // pitch.
    out.add ("fxmaster mix=" + juce::String (fx.masterMix) + " pan=" + juce::String (fx.masterPan));
    for (size_t e = 0; e < effectWords.size(); ++e)
        if (fx.enabled[e] || fx.level[e] != 0.0f || fx.pan[e] != 0.0f || fx.pitch[e] != 0.0f)
            out.add (juce::String ("fx ") + effectWords[e] + (fx.enabled[e] ? " on" : " off") + " mix=" + juce::String (fx.level[e])
                     + " pan=" + juce::String (fx.pan[e]) + " pitch=" + juce::String (fx.pitch[e]));
    // "wire off" comes first so loading clears existing wires before adding these.
    out.add ("wire off");
    const auto& wires = model.getFxConnections();
    for (size_t from = 0; from < wires.size(); ++from)
        for (size_t to = 0; to < wires[from].size(); ++to)
            if (wires[from][to])
                out.add (juce::String ("wire ") + effectWords[from] + " " + effectWords[to]);

    if (model.isBankLoopEnabled())
        out.add (juce::String ("bankloop ") + juce::String::charToString ((juce::juce_wchar) ('A' + model.getBankLoopStartBank()))
                 + " " + juce::String (model.getBankLoopNumBanks()));
    // A negative current bank is written as A.
    out.add (juce::String ("current ") + juce::String::charToString ((juce::juce_wchar) ('A' + juce::jmax (0, model.getCurrentBank()))));
    return out.joinIntoString ("\n") + "\n";
}
}

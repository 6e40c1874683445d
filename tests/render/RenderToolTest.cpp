/*
 * Tests of the zelvora-render command-line tool, run as a child process. Each test builds
 * arguments, runRender starts the tool and collects its output and exit code, and the test then
 * reads back the WAV and MIDI files the tool wrote to check length, pitch, timing and error text.
 * The RenderTool fixture gives every test fresh temporary MIDI and WAV files; writeMidi must run
 * before a test passes --midi, and readWav only once the tool has exited with 0. The tests expect
 * exit code 1 for unreadable input or an unknown preset and 2 for options used without the option
 * they need.
 */
#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <map>

#include "support/TestSupport.h"

namespace
{
// Exit code and the tool's standard output and error together, as one string.
struct Result
{
    int exitCode;
    juce::String output;
};

// Returns -1 if the tool cannot start, so the caller's exit-code check fails with "could not
// start" as its message.
Result runRender (const juce::StringArray& args)
{
    juce::StringArray command { ZELVORA_RENDER_PATH };
    command.addArray (args);
    juce::ChildProcess child;
    if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "could not start" };
    const auto output = child.readAllProcessOutput();
    // The exit code is read after at most 60 s, whether or not the process has finished.
    child.waitForProcessToFinish (60000);
    return { (int) child.getExitCode(), output };
}

class RenderTool : public ::testing::Test
{
protected:
    juce::TemporaryFile midiFile { ".mid" }, wavFile { ".wav" };

    // Converts seconds to ticks at 120 BPM: a quarter is 0.5 s, so 1 s is 1920 ticks, and
    // onSeconds 0.5 gives tick 960.
    void writeMidi (double onSeconds, double offSeconds, int note)
    {
        juce::MidiMessageSequence track;
        const int ticksPerQuarter = 960; // at the default 120 BPM a quarter is 0.5 s
        track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), onSeconds * 2 * ticksPerQuarter);
        track.addEvent (juce::MidiMessage::noteOff (1, note), offSeconds * 2 * ticksPerQuarter);
        juce::MidiFile file;
        file.setTicksPerQuarterNote (ticksPerQuarter);
        file.addTrack (track);
        juce::FileOutputStream out (midiFile.getFile());
        // A JUCE FileOutputStream opens an existing file at its end; moving to 0 and truncating
        // makes this overwrite the temporary file instead of appending.
        out.setPosition (0);
        out.truncate();
        ASSERT_TRUE (file.writeTo (out));
    }

    std::unique_ptr<juce::AudioFormatReader> readWav()
    {
        juce::WavAudioFormat wav;
        // The reader takes ownership of the stream; a file that is not WAV gives nullptr, which
        // the tests assert against.
        return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (wavFile.getFile().createInputStream().release(), true));
    }

    // Overrides so a note sounds as a loud, steady sine, which the pitch and level checks rely on.
    const juce::StringArray audible { "--set", "modLevel=1", "--set", "masterVolume=100", "--set", "cutoff=20000",
                                      "--set", "ampSustain=1", "--set", "osc1Wave=Sine" };
};

TEST_F (RenderTool, RendersAMidiFileAtTheRequestedLengthAndRate)
{
    // MIDI note 57 is A3, 220 Hz in standard tuning, held from 0.5 s to 1.0 s.
    writeMidi (0.5, 1.0, 57);
    juce::StringArray args { "--out", wavFile.getFile().getFullPathName(), "--midi", midiFile.getFile().getFullPathName(),
                             "--seconds", "1.5", "--sample-rate", "44100", "--block", "300" };
    args.addArray (audible);
    const auto result = runRender (args);
    ASSERT_EQ (result.exitCode, 0) << result.output;

    auto reader = readWav();
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    // 1.5 s at 44100 Hz is 66150 samples, although 66150 / 300 is 220.5 blocks, so the tool must
    // cut the last block short.
    EXPECT_EQ (reader->lengthInSamples, 66150);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);

    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    // Silent until the note at 0.5 s, then a 220 Hz tone.
    EXPECT_LT (testsupport::peak (audio, 0, 0, 22000), 1e-6f);
    const int onset = testsupport::firstAbove (audio.getReadPointer (0), audio.getNumSamples(), 1e-4f);
    // Onset within 441 samples, 10 ms at 44100 Hz, of the note-on.
    EXPECT_NEAR (onset, 22050, 441);
    // Samples 26000 to 40000, inside the held note, which ends at sample 44100.
    EXPECT_NEAR (testsupport::zeroCrossingFrequency (audio.getReadPointer (0, 26000), 14000, 44100.0), 220.0, 1.0);
}

TEST_F (RenderTool, WithoutMidiItPlaysTheBuiltInRiff)
{
    juce::StringArray args { "--out", wavFile.getFile().getFullPathName(), "--seconds", "2" };
    args.addArray (audible);
    const auto result = runRender (args);
    ASSERT_EQ (result.exitCode, 0) << result.output;
    auto reader = readWav();
    ASSERT_NE (reader, nullptr);
    // 2 s read as 96000 samples, so with no --sample-rate the tool writes 48000 Hz.
    EXPECT_EQ (reader->lengthInSamples, 96000);
    juce::AudioBuffer<float> audio (2, 96000);
    reader->read (&audio, 0, 96000, 0, true, true);
    EXPECT_GT (testsupport::peak (audio), 0.05f);
}

TEST_F (RenderTool, BadArgumentsFailWithOneLineReason)
{
    const auto out = wavFile.getFile().getFullPathName();
    // In order: no arguments, an option with no value, non-numeric seconds, a sample rate too low,
    // a missing MIDI file, an unknown parameter, an out-of-range value, an unknown choice label
    // and an unknown option.
    const juce::StringArray cases[] = {
        {},
        { "--out" },
        { "--out", out, "--seconds", "abc" },
        { "--out", out, "--sample-rate", "10" },
        { "--out", out, "--midi", "/no/such/file.mid" },
        { "--out", out, "--set", "noSuchParam=1" },
        { "--out", out, "--set", "cutoff=99999" },
        { "--out", out, "--set", "osc1Wave=Banana" },
        { "--out", out, "--bogus" },
    };
    for (const auto& args : cases)
    {
        const auto result = runRender (args);
        EXPECT_NE (result.exitCode, 0) << args.joinIntoString (" ");
        // Every failure must start with the tool's name and a colon.
        EXPECT_TRUE (result.output.startsWith ("zelvora-render: ")) << result.output;
    }

    // An unreadable MIDI file is reported, not rendered as silence.
    juce::TemporaryFile junk (".mid");
    junk.getFile().replaceWithText ("not a midi file");
    const auto result = runRender ({ "--out", out, "--midi", junk.getFile().getFullPathName() });
    // Exit code 1 in particular, not just any failure.
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_TRUE (result.output.contains ("cannot read MIDI")) << result.output;
}

TEST_F (RenderTool, ChoiceParametersTakeAnIndexOrALabel)
{
    // Index 2 and the label Square must both be accepted.
    for (const char* value : { "osc1Wave=2", "osc1Wave=Square" })
    {
        const auto result = runRender ({ "--out", wavFile.getFile().getFullPathName(), "--seconds", "0.1", "--set", value });
        EXPECT_EQ (result.exitCode, 0) << value << ": " << result.output;
    }
}
}

namespace
{
TEST_F (RenderTool, SequenceModePlaysThePatternAndExportsItsNotes)
{
    juce::TemporaryFile pattern (".pattern"), midiOut (".mid");
    // At 120 BPM a sixteenth is 125 ms, so steps 1, 3 and 5 fall at 0, 0.25 and 0.5 s, and the
    // 8-step loop repeats every 1.0 s.
    pattern.getFile().replaceWithText ("bpm 120\n"
                                       "division 1/16\n"
                                       "param modLevel 1\nparam masterVolume 100\nparam cutoff 20000\n"
                                       "param ampSustain 1\nparam ampRelease 20\n"
                                       "bank A loop 8\n"
                                       "step 1 A2 vel=100\nstep 3 C3 vel=100\nstep 5 E3 vel=100\n");
    const auto result = runRender ({ "--out", wavFile.getFile().getFullPathName(), "--sequence", "--pattern",
                                     pattern.getFile().getFullPathName(), "--midi-out", midiOut.getFile().getFullPathName(),
                                     "--seconds", "2.2" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    // The exported notes start on the sixteenth grid at 120 BPM (125 ms) and loop every 8 steps.
    juce::FileInputStream in (midiOut.getFile());
    juce::MidiFile midi;
    ASSERT_TRUE (midi.readFrom (in));
    midi.convertTimestampTicksToSeconds();
    std::vector<std::pair<double, int>> ons;
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (auto* e : *midi.getTrack (t))
            if (e->message.isNoteOn())
            {
                ons.emplace_back (e->message.getTimeStamp(), e->message.getNoteNumber());
                EXPECT_EQ (e->message.getChannel(), 1);   // the output's channel, not the sequencer's own 16
            }
    // Note-ons gathered from all tracks are put in time order before they are compared.
    std::sort (ons.begin(), ons.end());
    // Steps A2, C3 and E3 are notes 45, 48 and 52; 2.2 s holds two whole loops plus the first note
    // of the third.
    const std::pair<double, int> expected[] = { { 0.0, 45 }, { 0.25, 48 }, { 0.5, 52 }, { 1.0, 45 }, { 1.25, 48 }, { 1.5, 52 }, { 2.0, 45 } };
    // ASSERT_GE, so notes after the expected ones are allowed.
    ASSERT_GE (ons.size(), std::size (expected));
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        EXPECT_NEAR (ons[i].first, expected[i].first, 1.0e-9) << i;
        EXPECT_EQ (ons[i].second, expected[i].second) << i;
    }

    // The audio carries the same notes: A2 sounds in the first quarter second, C3 in the next.
    auto reader = readWav();
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    const float* data = audio.getReadPointer (0);
    // Compares the 110 Hz (A2) and 130.81 Hz (C3) content over 4800 samples, 0.1 s at 48 kHz, and
    // returns the stronger note's number.
    auto dominant = [&] (int start) {
        const double a2 = testsupport::toneMagnitude (data + start, 4800, 48000.0, 110.0);
        const double c3 = testsupport::toneMagnitude (data + start, 4800, 48000.0, 130.81);
        return a2 > c3 ? 45 : 48;
    };
    EXPECT_EQ (dominant (2400), 45);
    // Samples 14400 to 19200 are 0.3 to 0.4 s, inside C3's quarter second from 0.25 to 0.5 s.
    EXPECT_EQ (dominant (12000 + 2400), 48);
}

TEST_F (RenderTool, AMinuteAt128BpmKeepsTheExactGrid)
{
    // 128 BPM has no whole-millisecond step: a clock that rounds drifts by seconds in a minute.
    juce::TemporaryFile pattern (".pattern"), midiOut (".mid");
    // Steps 1, 5, 9 and 13 of sixteenths fall on every quarter note.
    pattern.getFile().replaceWithText ("bpm 128\ndivision 1/16\nstep 1 A2\nstep 5 A2\nstep 9 A2\nstep 13 A2\n");
    const auto result = runRender ({ "--out", wavFile.getFile().getFullPathName(), "--sequence", "--pattern",
                                     pattern.getFile().getFullPathName(), "--midi-out", midiOut.getFile().getFullPathName(),
                                     "--seconds", "60" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    juce::FileInputStream in (midiOut.getFile());
    juce::MidiFile midi;
    ASSERT_TRUE (midi.readFrom (in));
    std::vector<double> ticks;
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (auto* e : *midi.getTrack (t))
            if (e->message.isNoteOn())
                ticks.push_back (e->message.getTimeStamp());
    // 60 s divided by 0.46875 s per quarter is exactly 128 note-ons.
    ASSERT_EQ (ticks.size(), 128u);   // 60 s at 0.46875 s per quarter
    // Timestamps stay in ticks here, so the test expects exactly 960 ticks per quarter in the
    // output; quarter k must be 960·k with no tolerance, and any rounding in the clock breaks it.
    for (size_t k = 0; k < ticks.size(); ++k)
        ASSERT_EQ (ticks[k], 960.0 * (double) k) << "quarter " << k;
}

TEST_F (RenderTool, PatternAndMidiOutNeedSequenceMode)
{
    // --midi-out without --sequence must exit 2 before rendering.
    const auto result = runRender ({ "--out", wavFile.getFile().getFullPathName(), "--midi-out", "x.mid" });
    EXPECT_EQ (result.exitCode, 2);
    EXPECT_TRUE (result.output.contains ("need --sequence")) << result.output;
}
}

namespace
{
TEST_F (RenderTool, FactorySequencePresetPlaysItsPattern)
{
    juce::TemporaryFile midiOut (".mid");
    const auto result = runRender ({ "--out", wavFile.getFile().getFullPathName(), "--preset", "ZelvoraSeq I", "--sequence",
                                     "--midi-out", midiOut.getFile().getFullPathName(), "--seconds", "3" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    auto reader = readWav();
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    EXPECT_GT (testsupport::peak (audio), 0.05f);
    EXPECT_TRUE (testsupport::allFinite (audio));

    juce::FileInputStream in (midiOut.getFile());
    juce::MidiFile midi;
    ASSERT_TRUE (midi.readFrom (in));
    int notes = 0;
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (auto* e : *midi.getTrack (t))
            notes += e->message.isNoteOn() ? 1 : 0;
    // More than four note-ons in 3 s shows the factory pattern ran.
    EXPECT_GT (notes, 4);
}

// A preset made on the command line: a pattern file (with its parameters and FX web lines) and
// values, written with its description, then loaded and played like any other preset.
TEST_F (RenderTool, SavesWhatItLoadedAsAPresetWithItsDescription)
{
    juce::TemporaryFile pattern (".txt"), preset (".zelvora");
    ASSERT_TRUE (pattern.getFile().replaceWithText ("fx distortion on mix=0.6\nbank A loop 4\nstep 1 E1\n"));
    auto args = audible;
    args.addArray ({ "--preset", "Init (Zero)", "--pattern", pattern.getFile().getFullPathName(), "--save-preset",
                     preset.getFile().getFullPathName(), "--category", "Acid", "--tags", "Dark mono shiny", "--comment",
                     "Made here." });
    const auto saved = runRender (args);
    ASSERT_EQ (saved.exitCode, 0) << saved.output;
    // Without --out the tool only saves, so no health line is printed.
    EXPECT_FALSE (saved.output.contains ("health=")) << "no render without --out";

    const auto xml = juce::parseXML (preset.getFile());
    ASSERT_NE (xml, nullptr);
    const auto* info = xml->getChildByName ("PresetInfo");
    ASSERT_NE (info, nullptr);
    // The saved name comes from the file name without its extension.
    EXPECT_EQ (info->getStringAttribute ("name"), preset.getFile().getFileNameWithoutExtension());
    EXPECT_EQ (info->getStringAttribute ("category"), "Acid");
    // The tags given as "Dark mono shiny" must read back lower-cased and without "shiny".
    EXPECT_EQ (info->getStringAttribute ("tags"), "dark mono");
    EXPECT_EQ (info->getStringAttribute ("comment"), "Made here.");
    // The fx line must be saved as effect index 2, enabled; the mix is matched as a prefix, with
    // no closing quote, so digits after 0.6 still match.
    EXPECT_NE (xml->toString().indexOf ("<Effect index=\"2\" enabled=\"1\" mix=\"0.6"), -1);

    // The saved file is loaded back by its path, with none of the audible overrides.
    const auto played = runRender ({ "--out", wavFile.getFile().getFullPathName(), "--preset", preset.getFile().getFullPathName(),
                                     "--seconds", "1" });
    ASSERT_EQ (played.exitCode, 0) << played.output;
    auto reader = readWav();
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    EXPECT_GT (testsupport::peak (audio), 0.01f) << "its sound, played by the built-in riff";

    // Description options without --save-preset must exit 2.
    const auto describedOnly = runRender ({ "--out", wavFile.getFile().getFullPathName(), "--tags", "dark" });
    EXPECT_EQ (describedOnly.exitCode, 2);
    EXPECT_TRUE (describedOnly.output.contains ("need --save-preset")) << describedOnly.output;
}

TEST_F (RenderTool, UnknownPresetIsReported)
{
    const auto result = runRender ({ "--out", wavFile.getFile().getFullPathName(), "--preset", "No Such Preset" });
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_TRUE (result.output.contains ("No Such Preset")) << result.output;
}
}

namespace
{
// The renderer's teardown with a note still held: the sequencer sends its note-offs as it goes,
// into a log that must still exist. The instrumented build aborts on any use of freed memory.
TEST_F (RenderTool, TeardownWithHeldNotesTouchesNoFreedMemory)
{
#ifdef ZELVORA_RENDER_ASAN_PATH
    ::setenv ("ASAN_OPTIONS", "detect_leaks=0:halt_on_error=1:abort_on_error=0", 1);
    juce::TemporaryFile midiOut (".mid");
    // Three short lengths, so the render ends at different points while a note is still held.
    for (const char* seconds : { "0.05", "0.13", "0.4" })
    {
        juce::ChildProcess child;
        ASSERT_TRUE (child.start (juce::StringArray { ZELVORA_RENDER_ASAN_PATH, "--out", wavFile.getFile().getFullPathName(),
                                                      "--preset", "ZelvoraSeq I", "--sequence", "--seconds", seconds,
                                                      "--midi-out", midiOut.getFile().getFullPathName() },
                                  juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        const auto output = child.readAllProcessOutput();
        // Twice runRender's wait, for the slower sanitiser build.
        ASSERT_TRUE (child.waitForProcessToFinish (120000));
        EXPECT_EQ (child.getExitCode(), 0u) << seconds << " s\n" << output;
        // The sanitiser's report is matched in the output as well as by exit code.
        EXPECT_FALSE (output.contains ("AddressSanitizer")) << output;
    }
#else
    // Skipped when no sanitiser build of the renderer path is defined.
    GTEST_SKIP() << "no AddressSanitizer build of the renderer with this compiler";
#endif
}

// One line on standard error tells how healthy a render was, without the window.
TEST_F (RenderTool, EndsWithTheHealthLine)
{
    juce::StringArray args { "--out", wavFile.getFile().getFullPathName(), "--seconds", "1" };
    args.addArray (audible);
    const auto result = runRender (args);
    ASSERT_EQ (result.exitCode, 0) << result.output;

    // The trimmed output's last line is taken as the health line.
    auto lines = juce::StringArray::fromLines (result.output.trim());
    const auto last = lines[lines.size() - 1];
    auto tokens = juce::StringArray::fromTokens (last, " ", "");
    // Exactly five space-separated name=value tokens, in the order listed below.
    ASSERT_EQ (tokens.size(), 5) << last;
    const juce::StringArray names { "health", "health_min", "spikes", "heavy", "clips" };
    std::map<juce::String, int> value;
    for (int i = 0; i < tokens.size(); ++i)
    {
        EXPECT_EQ (tokens[i].upToFirstOccurrenceOf ("=", false, false), names[i]) << last;
        const auto number = tokens[i].fromFirstOccurrenceOf ("=", false, false);
        // Digits only, so an empty or negative value fails.
        EXPECT_TRUE (number.containsOnly ("0123456789") && number.isNotEmpty()) << last;
        value[names[i]] = number.getIntValue();
    }
    EXPECT_LE (value["health"], 100);
    // health_min must not exceed health, which must not exceed 100.
    EXPECT_LE (value["health_min"], value["health"]);
}
}

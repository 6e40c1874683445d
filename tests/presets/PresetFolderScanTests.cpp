// The user's folder read in the background: every file listed with its category, every damaged
// one marked with its reason, each file parsed once, and files added or removed outside the
// plug-in found when the list is looked at again.
#include "GeneratedPresetFolder.h"
#include "PresetBrowserFixture.h"

#include "core/Parameters.h"
#include "core/SessionState.h"
#include "presets/PresetDocumentSkim.h"

namespace
{
class PresetFolderScan : public PresetBrowserFixture
{
};

// Every 50th generated file is damaged, so 2000 files give 40 damaged ones, as checked further
// down.
constexpr int generatedFiles = 2000;
constexpr int damagedEvery = 50;
}

TEST_F (PresetFolderScan, TwoThousandFilesAreListedWithTheirCategoriesAndTheDamagedOnesMarked)
{
    const auto folder = GeneratedPresetFolder::make (locations.userFolder, generatedFiles, damagedEvery);

    // The list fills as batches arrive, one per message: each change the list announces adds at
    // most one batch (a busy machine may deliver several messages in one turn of the loop).
    struct Growth : PresetLibrary::Listener
    {
        // Starting from the current size, the factory rows already listed, means that only rows
        // the scan adds are counted.
        explicit Growth (PresetLibrary& l) : lastSize (l.size()) {}
        void presetLibraryChanged (PresetLibrary& l) override
        {
            // A change notice that adds no rows is not counted as a batch.
            if (l.size() == lastSize)
                return;
            ++batchesSeen;
            largestStep = std::max (largestStep, l.size() - lastSize);
            lastSize = l.size();
        }
        int lastSize, batchesSeen = 0, largestStep = 0;
    } growth (library());
    library().addListener (&growth);
    library().refresh();
    // The scan gets two minutes of wall time, measured on the millisecond counter.
    const auto end = juce::Time::getMillisecondCounter() + 120000;
    // Batches arrive as messages, so the queue is pumped here; when nothing is pending the loop
    // sleeps 1 ms rather than spinning.
    while (library().isScanning() && juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    library().removeListener (&growth);
    const int batchesSeen = growth.batchesSeen;
    EXPECT_LE (growth.largestStep, PresetFolderScanner::rowsPerBatch);
    ASSERT_FALSE (library().isScanning());
    // Integer division gives half the number of full batches that 2000 rows need, so a scan that
    // delivered everything in a few large steps fails here.
    EXPECT_GT (batchesSeen, generatedFiles / PresetFolderScanner::rowsPerBatch / 2) << "filled as it went";
    // On a first scan, each of the 2000 files is parsed exactly once.
    EXPECT_EQ (library().getFilesParsedByLastScan(), generatedFiles);

    const int factory = FactoryLibrary::get().size();
    // Damaged files keep a row, so the count is the factory rows plus every generated file.
    ASSERT_EQ (library().size(), factory + generatedFiles);
    int damaged = 0;
    for (const auto& e : folder.files)
    {
        const int row = library().findFile (e.file);
        ASSERT_GE (row, 0) << e.file.getFullPathName();
        const auto& r = library()[row];
        EXPECT_EQ (r.isDamaged(), e.damaged) << e.file.getFullPathName();
        if (e.damaged)
        {
            ++damaged;
            // A damaged row carries its reason and falls back to its file name, because no
            // description could be read from it.
            EXPECT_TRUE (r.problem.startsWith ("not a")) << r.problem;
            EXPECT_EQ (r.info.name, e.file.getFileNameWithoutExtension());
            continue;
        }
        EXPECT_EQ (r.info.name, e.name);
        EXPECT_EQ (r.info.category, e.category);
    }
    EXPECT_EQ (damaged, generatedFiles / damagedEvery);

    // Every category entry shows its files: the library's, the user's own "Keys", and "User".
    PresetFilter keys;
    keys.category = GeneratedPresetFolder::ownCategory;
    const auto shownKeys = keys.apply (library());
    int wantKeys = 0;
    for (const auto& e : folder.files)
        wantKeys += ! e.damaged && e.category == GeneratedPresetFolder::ownCategory ? 1 : 0;
    EXPECT_EQ ((int) shownKeys.size(), wantKeys);
    PresetFilter user;
    user.category = PresetFilter::userEntry;
    // The user entry lists every file in the user folder, damaged ones included, so it shows all
    // 2000.
    EXPECT_EQ ((int) user.apply (library()).size(), generatedFiles);

    // Looked at again: nothing parsed twice.
    refreshAndWait();
    // Zero parsed files on the second scan shows that the rows of unchanged files are reused.
    EXPECT_EQ (library().getFilesParsedByLastScan(), 0);
    EXPECT_EQ (library().size(), factory + generatedFiles);
}

TEST_F (PresetFolderScan, FilesAddedChangedOrRemovedOutsideShowWhenTheListIsLookedAtAgain)
{
    // A damagedEvery of 0 makes none of the 40 files damaged.
    const auto folder = GeneratedPresetFolder::make (locations.userFolder, 40, 0);
    refreshAndWait();
    const int factory = FactoryLibrary::get().size();
    ASSERT_EQ (library().size(), factory + 40);

    // Outside the plug-in: one file goes, one comes, one is damaged in place.
    ASSERT_TRUE (folder.files[3].file.deleteFile());
    const auto added = locations.userFolder.getChildFile ("Sub").getChildFile ("Copied In.zelvora");
    ASSERT_TRUE (folder.files[5].file.copyFileTo (added));
    const auto spoilt = folder.files[7].file;
    // Overwriting with an unclosed root element damages the file in place, so it keeps its path
    // and row.
    ASSERT_TRUE (spoilt.replaceWithText ("<ZelvoraPreset"));
    // Nothing changes until the list is looked at again.
    EXPECT_GE (library().findFile (folder.files[3].file), 0);
    EXPECT_LT (library().findFile (added), 0);

    refreshAndWait();
    // The deleted file needs no parse, so only the copy and the overwritten file are read.
    EXPECT_EQ (library().getFilesParsedByLastScan(), 2) << "the new file and the changed one";
    EXPECT_LT (library().findFile (folder.files[3].file), 0);
    ASSERT_GE (library().findFile (added), 0);
    EXPECT_EQ (library()[library().findFile (added)].info.name, folder.files[5].name) << "named by its description";
    EXPECT_TRUE (library()[library().findFile (spoilt)].isDamaged());
    // One row went, one came and the damaged one stayed, so the total is again 40 beyond the
    // factory rows.
    EXPECT_EQ (library().size(), factory + 40);
}

TEST_F (PresetFolderScan, ADamagedFileLoadsNothing)
{
    // Eight files with every second one damaged gives four damaged rows to try.
    const auto folder = GeneratedPresetFolder::make (locations.userFolder, 8, 2);
    refreshAndWait();
    // A factory preset is loaded first, so there is a known state that each failed load must leave
    // unchanged.
    ASSERT_TRUE (browser->loadRow (factoryRow ("Twang Bass")).wasOk());
    const auto document = SessionState::createXml (*processor)->toString();

    for (const auto& e : folder.files)
    {
        if (! e.damaged)
            continue;
        SCOPED_TRACE (e.file.getFileName());
        const int row = library().findFile (e.file);
        ASSERT_GE (row, 0);
        EXPECT_TRUE (browser->loadRow (row).failed());
        // Pending model edits are flushed first, so the comparison sees any change a failed load
        // made.
        processor->getSequencerModel().flushEditsToSession();
        EXPECT_EQ (SessionState::createXml (*processor)->toString(), document) << "nothing changed";
        EXPECT_EQ (processor->loadedPreset.getName(), "Pluck: Twang Bass");
    }
}

TEST_F (PresetFolderScan, AFileSavedWhileTheScanRunsStaysListed)
{
    GeneratedPresetFolder::make (locations.userFolder, 300, 0);
    // The refresh is not waited on, so the save below lands while the scan is still running.
    library().refresh();
    PresetInfo info;
    info.name = "Saved Meanwhile";
    info.category = "Reese";
    ASSERT_TRUE (browser->save (info, false).wasOk());
    waitForScan();
    EXPECT_GE (library().findDisplayName ("Reese: Saved Meanwhile"), 0);
    // 301 rows: the saved file appears once, neither dropped nor doubled when the scan's results
    // arrive.
    EXPECT_EQ (library().size(), FactoryLibrary::get().size() + 301);
}

// The list skims each file instead of parsing it whole: its verdict and its description are the
// ones a load reads, for whole documents, documents cut anywhere and markup of every kind.
TEST (PresetDocumentSkimming, AgreesWithTheWholeParse)
{
    // A whole factory document serves both as a valid case and as the source of the cut-short
    // cases below.
    const auto document = FactoryLibrary::get().createDocument (FactoryLibrary::get().indexOf ("Twang Bass"))->toString();
    std::vector<std::pair<juce::String, juce::String>> cases = {
        { "whole", document },
        { "empty", {} },
        { "blank", "  \n" },
        { "not XML", "\x01\x02 not a preset at all" },
        { "another root", "<?xml version=\"1.0\"?>\n<SomethingElse/>" },
        { "two roots", "<ZelvoraPreset version=\"4\"/><ZelvoraPreset/>" },
        { "text after", "<ZelvoraPreset version=\"4\"/> trailing" },
        { "text before", "leading <ZelvoraPreset version=\"4\"/>" },
        { "unclosed", "<ZelvoraPreset version=\"4\"><PARAMS><PARAM id=\"cutoff\" value=\"300\"" },
        { "crossed", "<ZelvoraPreset><A><B></A></B></ZelvoraPreset>" },
        { "closed too often", "<ZelvoraPreset></A></ZelvoraPreset>" },
        { "quote never ends", "<ZelvoraPreset name=\"x/>" },
        { "markup in quotes", "<ZelvoraPreset><PresetInfo name=\"a > b &lt; c\" category=\"Sub\"/><!-- <x> --></ZelvoraPreset>" },
        { "info with a body", "<ZelvoraPreset><PresetInfo name=\"Long\" category=\"Lead\"></PresetInfo></ZelvoraPreset>" },
        { "nested info is not the description", "<ZelvoraPreset><X><PresetInfo name=\"Deep\"/></X></ZelvoraPreset>" },
        { "comment never ends", "<ZelvoraPreset><!-- </ZelvoraPreset>" },
    };
    // The document cut short anywhere.
    for (int cut = 1; cut < document.length(); cut += 997)
        cases.push_back ({ "cut at " + juce::String (cut), document.substring (0, cut) });

    for (const auto& [what, text] : cases)
    {
        SCOPED_TRACE (what);
        // The bytes are the UTF-8 text without a terminator, as a file read from disk would be.
        juce::MemoryBlock data (text.toRawUTF8(), text.getNumBytesAsUTF8());
        PresetInfo skimmed;
        juce::String skimProblem, parseProblem;
        // The skim and the full parse get the same bytes and the same fallback name, so any
        // difference comes from the readers alone.
        const bool skimOk = PresetDocumentSkim::read (data, "Fallback", skimmed, skimProblem);
        const auto xml = PresetManager::parseDocument (data.getData(), data.getSize(), parseProblem);
        // Both readers must accept or reject the same inputs; on rejection the two problem texts
        // must also match word for word.
        ASSERT_EQ (skimOk, xml != nullptr) << skimProblem << " / " << parseProblem;
        if (! skimOk)
        {
            EXPECT_EQ (skimProblem, parseProblem);
            continue;
        }
        // The description is read from the whole parse with the same fallback, so every field the
        // skim filled can be compared.
        const auto parsed = PresetInfo::read (*xml, "Fallback");
        EXPECT_EQ (skimmed.name, parsed.name);
        EXPECT_EQ (skimmed.category, parsed.category);
        EXPECT_EQ (skimmed.tags, parsed.tags);
        EXPECT_EQ (skimmed.comment, parsed.comment);
        EXPECT_EQ (skimmed.author, parsed.author);
    }
}

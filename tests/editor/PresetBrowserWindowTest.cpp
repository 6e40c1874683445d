// The preset browser in the window, used as a musician uses it: a click on the preset box's name
// opens it; search, tag chips, keys, stars, "<" / ">" within the filter, the save dialog, a
// damaged file, and the ways it closes. Snapshots at 75 % and 150 % are written for a person.
#include "EditorFixture.h"
#include "KeyboardWindow.h"
#include "Snapshots.h"

#include "core/Parameters.h"
#include "presets/FactoryLibrary.h"

namespace
{
using KeyboardWindow::press;
using KeyboardWindow::type;

class PresetBrowserWindow : public EditorFixture
{
protected:
    // Order matters here: the temporary folder, the damaged file and the locations for new browser
    // models all exist before EditorFixture::SetUp runs. The editor's library is therefore scanned
    // from this folder.
    void SetUp() override
    {
        // A new UUID for each test gives it its own folder, so no test sees files left by another
        // or by an earlier run.
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("zelvora-browser-window-" + juce::Uuid().toString());
        locations = { root.getChildFile ("Presets"), root.getChildFile ("Favourites.xml") };
        ASSERT_TRUE (locations.userFolder.createDirectory());
        writeDamagedFile();
        PresetBrowserModel::setLocationsForNewInstances (locations);
        EditorFixture::SetUp();
        waitForScan (*editor);
    }

    void TearDown() override
    {
        // The editor goes first. Only then are the default locations restored for later instances
        // and the folder deleted.
        EditorFixture::TearDown();
        PresetBrowserModel::setLocationsForNewInstances (PresetLibrary::Locations::defaults());
        root.deleteRecursively();
    }

    void writeDamagedFile()
    {
        damaged = locations.userFolder.getChildFile ("Acid").getChildFile ("Half Written.zelvora");
        damaged.getParentDirectory().createDirectory();
        // The text breaks off inside an element, so the file is not a complete preset.
        damaged.replaceWithText ("<ZelvoraPreset version=\"4\"><PARAMS><PARAM id=\"cutoff\"");
    }

    static void waitForScan (ZelvoraAudioProcessorEditor& e)
    {
        // Settles up to 5000 times while the scan runs; the assertion after the loop fails the
        // test if it is still running.
        for (int i = 0; i < 5000 && e.getPresetBrowser().getLibrary().isScanning(); ++i)
            UiDriver::settle (1);
        ASSERT_FALSE (e.getPresetBrowser().getLibrary().isScanning());
    }

    PresetBrowserModel& browser() { return editor->getPresetBrowser(); }
    PresetLibrary& library() { return browser().getLibrary(); }
    PresetBrowserPanel& panel() { return editor->getPresetBrowserPanel(); }
    // The box's shown name is read from its nothing-selected text.
    juce::String boxText() { return control<juce::ComboBox> ("presetBox").getTextWhenNothingSelected(); }

    juce::StringArray shownNames()
    {
        juce::StringArray names;
        // Shown rows are indices into the library, in the order the panel shows them.
        for (const int r : panel().getShownRows())
            names.add (library()[r].displayName());
        return names;
    }

    // The centre of a shown row, or of its star, in the window's coordinates.
    juce::Point<int> rowPoint (int shownIndex, bool star = false)
    {
        auto& rows = control<juce::ListBox> ("browserRows");
        // Scrolling first makes the row's position one that a click can reach.
        rows.scrollToEnsureRowIsOnscreen (shownIndex);
        const auto bounds = rows.getRowPosition (shownIndex, true);
        // A star point is half a star column in from the row's left edge; any other point is 40 px
        // right of the row's centre.
        const auto local = star ? juce::Point<int> (bounds.getX() + PresetBrowserPanel::starColumnWidth / 2, bounds.getCentreY())
                                : bounds.getCentre().translated (40, 0);
        // Row positions are in the list's coordinates, while the window clicks in the editor's.
        return editor->getLocalPoint (&rows, local);
    }

    juce::Point<int> categoryPoint (const juce::String& entry)
    {
        auto& list = control<juce::ListBox> ("browserCategories");
        const int index = PresetFilter::listEntries (library()).indexOf (entry);
        // EXPECT rather than ASSERT: a missing entry is reported, and the index -1 still goes on
        // to getRowPosition.
        EXPECT_GE (index, 0) << entry;
        return editor->getLocalPoint (&list, list.getRowPosition (index, true).getCentre());
    }

    void openByClick (UiDriver::Window& window)
    {
        window.click (window.centreOf (control ("presetBox")));
        UiDriver::settle();
        ASSERT_TRUE (panel().isOpen());
        // Waits again, so that rows are read only after any scan in progress has finished.
        waitForScan (*editor);
    }

    // Gives the parameter's current value in plain units, for comparing before and after a load.
    float plain (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }

    juce::File root, damaged;
    PresetLibrary::Locations locations;
};
}

TEST_F (PresetBrowserWindow, SearchThenATagThenTheKeyboardLoadsAndEscapeCloses)
{
    // A focused window, so that typed text and key presses reach the focused component.
    KeyboardWindow::FocusedWindow window (*editor);
    EXPECT_FALSE (panel().isOpen());
    openByClick (window);
    const int all = (int) panel().getShownRows().size();
    // With no filter, every library row is shown, the damaged file's included.
    EXPECT_EQ (all, library().size());

    // "acid": the Acid category's presets (and a file damaged there), nothing without the word.
    auto& search = control<juce::TextEditor> ("browserSearch");
    // Focus is taken only if the search box lacks it, so that the typed letters land in it.
    if (! search.hasKeyboardFocus (false))
        search.grabKeyboardFocus();
    type (window, "acid");
    EXPECT_EQ (search.getText(), "acid");
    ASSERT_FALSE (panel().getShownRows().empty());
    for (const int r : panel().getShownRows())
    {
        const auto& row = library()[r];
        // The word may be in the name, the category, the comment or any tag, compared without
        // case.
        EXPECT_TRUE ((row.info.name + row.info.category + row.info.comment + row.info.tags.joinIntoString (" ")).containsIgnoreCase ("acid"))
            << row.displayName();
    }

    // A tag chip narrows it further: every row left carries it. (A tag some of them carry.)
    const auto beforeTag = panel().getShownRows().size();
    juce::String tag;
    // Picks the first tag in vocabulary order that more than one shown row carries but not all of
    // them do. Clicking it must then both narrow the list and leave rows in it.
    for (const auto& t : PresetInfo::tagVocabulary())
    {
        int carrying = 0;
        for (const int r : panel().getShownRows())
            carrying += library()[r].info.hasTag (t) ? 1 : 0;
        if (carrying > 1 && carrying < (int) beforeTag && tag.isEmpty())
            tag = t;
    }
    ASSERT_TRUE (tag.isNotEmpty());
    window.click (window.centreOf (control ("tag:" + tag)));
    ASSERT_FALSE (panel().getShownRows().empty());
    EXPECT_LT (panel().getShownRows().size(), beforeTag);
    for (const int r : panel().getShownRows())
        EXPECT_TRUE (library()[r].info.hasTag (tag)) << library()[r].displayName();
    // The narrowed list is kept for the key steps and for the check after reopening.
    const auto shown = shownNames();

    // Down loads the first, Down the next, Up goes back; the details show its comment and author.
    press (window, juce::KeyPress (juce::KeyPress::downKey));
    // From no selection, Down loads the first shown row and the box names it.
    EXPECT_EQ (processor->loadedPreset.getName(), shown[0]);
    EXPECT_EQ (boxText(), shown[0]);
    // With only one row there is no next row to step to.
    if (shown.size() > 1)
    {
        press (window, juce::KeyPress (juce::KeyPress::downKey));
        EXPECT_EQ (processor->loadedPreset.getName(), shown[1]);
        press (window, juce::KeyPress (juce::KeyPress::upKey));
    }
    EXPECT_EQ (processor->loadedPreset.getName(), shown[0]);
    // The details for the first shown row must carry its comment and its author after "by ".
    const auto& info = library()[panel().getShownRows()[0]].info;
    EXPECT_TRUE (panel().getDetailsText().contains (info.comment));
    EXPECT_TRUE (panel().getDetailsText().contains ("by " + info.author));
    EXPECT_TRUE (panel().isOpen()) << "moving with the keys keeps it open";

    // Return closes, keeping what was loaded; reopened, the filter is as it was; Escape closes.
    press (window, juce::KeyPress (juce::KeyPress::returnKey));
    // Return closes the panel without changing the loaded preset.
    EXPECT_FALSE (panel().isOpen());
    EXPECT_EQ (processor->loadedPreset.getName(), shown[0]);
    openByClick (window);
    // Reopening keeps the search text and the tag chip as they were.
    EXPECT_EQ (shownNames(), shown);
    EXPECT_TRUE (control<juce::Button> ("tag:" + tag).getToggleState());
    press (window, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (panel().isOpen());

    // A click outside closes it too; a click on the box's name toggles it.
    openByClick (window);
    // A second click on the box's name while the panel is open closes it.
    window.click (window.centreOf (control ("presetBox")));
    EXPECT_FALSE (panel().isOpen());
    openByClick (window);
    window.click ({ 500, 800 });
    EXPECT_FALSE (panel().isOpen());
}

TEST_F (PresetBrowserWindow, AClickLoadsADoubleClickLoadsAndClosesAndADamagedFileLoadsNothing)
{
    UiDriver::Window window (*editor);
    openByClick (window);
    // Clicking the Acid entry sets the filter's category. A single click on row 1 then loads it
    // and names it in the box, adds an undo step and leaves the panel open.
    window.click (categoryPoint ("Acid"));
    EXPECT_EQ (browser().getFilter().category, "Acid");
    auto names = shownNames();
    ASSERT_GT (names.size(), 2);

    window.click (rowPoint (1));
    EXPECT_EQ (processor->loadedPreset.getName(), names[1]);
    EXPECT_EQ (boxText(), names[1]);
    EXPECT_TRUE (panel().isOpen());
    EXPECT_EQ (processor->getSequencerModel().getUndoName(), "Load preset " + names[1]);

    // The damaged file: listed among the user's files with its reason, and a click loads nothing
    // and says why.
    window.click (categoryPoint ("User"));
    // Finds the damaged file's library index, then its place among the rows shown under User; the
    // tooltip and the click use that shown place.
    const int bad = library().findFile (damaged);
    ASSERT_GE (bad, 0);
    const auto at = std::find (panel().getShownRows().begin(), panel().getShownRows().end(), bad);
    ASSERT_NE (at, panel().getShownRows().end());
    const int badIndex = (int) (at - panel().getShownRows().begin());
    auto& rowsModel = *control<juce::ListBox> ("browserRows").getModel();
    EXPECT_TRUE (rowsModel.getTooltipForRow (badIndex).contains ("not a ZELVORA preset")) << rowsModel.getTooltipForRow (badIndex);
    // Cutoff is read before the click so the test can show that the failed load changed no
    // parameter.
    const auto cutoff = plain (ParamIDs::cutoff);
    window.click (rowPoint (badIndex));
    EXPECT_TRUE (boxText().startsWith ("Not loaded: ")) << boxText();
    EXPECT_EQ (plain (ParamIDs::cutoff), cutoff);
    // The preset loaded last stays loaded; only the box and the details report the failure.
    EXPECT_EQ (processor->loadedPreset.getName(), names[1]);
    EXPECT_TRUE (panel().getDetailsText().contains ("not loaded"));

    // Double-click: loads and closes.
    window.click (categoryPoint ("Acid"));
    names = shownNames();
    const auto p = rowPoint (0);
    auto& peer = window.peer();
    // The point goes from editor to screen coordinates and then becomes relative to the peer, as
    // handleMouseEvent takes it.
    const auto global = editor->localPointToGlobal (p).toFloat() - peer.getBounds().getPosition().toFloat();
    // The times start 100 s after now and are passed explicitly. Two press-release pairs 100 ms
    // apart, each held for 20 ms, make one double-click.
    const auto t = juce::Time::currentTimeMillis() + 100000;
    for (int k = 0; k < 2; ++k)
    {
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, global, UiDriver::left(), 1.0f, 0.0f, t + k * 100);
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, global, {}, 1.0f, 0.0f, t + k * 100 + 20);
    }
    UiDriver::settle();
    // The double-click loads the first row and closes the panel.
    EXPECT_EQ (processor->loadedPreset.getName(), names[0]);
    EXPECT_FALSE (panel().isOpen());
}

TEST_F (PresetBrowserWindow, AStarIsAFavouriteInASecondInstanceToo)
{
    UiDriver::Window window (*editor);
    openByClick (window);
    window.click (categoryPoint ("Sub"));
    const auto names = shownNames();
    ASSERT_FALSE (names.isEmpty());
    const int row = panel().getShownRows()[0];
    const auto loadedBefore = processor->loadedPreset.getName();
    // The click at the star point marks the row without loading it.
    window.click (rowPoint (0, true));
    EXPECT_TRUE (library().isFavourite (row));
    EXPECT_EQ (processor->loadedPreset.getName(), loadedBefore) << "the star marks, it does not load";

    // A second instance with its own window: its browser shows it under "Favourites".
    ZelvoraAudioProcessor second;
    // The second processor and editor are made after SetUp set the locations for new instances, so
    // both use the same favourites file.
    ZelvoraAudioProcessorEditor secondEditor (second, second.getParameterTree(), second.getKeyboardState());
    auto& secondPanel = secondEditor.getPresetBrowserPanel();
    // Gives the display names of the rows the second panel shows, looked up in the second library.
    auto secondFavourites = [&] {
        juce::StringArray shown;
        for (const int r : secondPanel.getShownRows())
            shown.add (secondEditor.getPresetBrowser().getLibrary()[r].displayName());
        return shown;
    };
    {
        // The second window lives only in this block and is gone before the first window is
        // clicked again.
        UiDriver::Window secondWindow (secondEditor);
        waitForScan (secondEditor);
        secondWindow.click (secondWindow.centreOf (*findById (secondEditor, "presetBox")));
        UiDriver::settle();
        ASSERT_TRUE (secondPanel.isOpen());
        // The category is set directly on the model while the second panel stays open from the
        // click above.
        secondEditor.getPresetBrowser().setCategory ("Favourites");
        EXPECT_EQ (secondFavourites(), juce::StringArray { names[0] });
        secondPanel.close();
    }

    // Unstarred here, gone there when it next opens.
    ASSERT_TRUE (panel().isOpen());
    // Clicking the star again unmarks the row.
    window.click (rowPoint (0, true));
    EXPECT_FALSE (library().isFavourite (row));
    // Reopening the second browser must pick up the change made through the first.
    secondEditor.openPresetBrowser();
    EXPECT_TRUE (secondFavourites().isEmpty());
}

TEST_F (PresetBrowserWindow, ArrowsStepWithinTheFilterAndWrap)
{
    // Only good files: the last preset of all is loaded below.
    ASSERT_TRUE (damaged.deleteFile());
    UiDriver::Window window (*editor);
    openByClick (window);
    window.click (categoryPoint ("Reese"));
    const auto reese = shownNames();
    ASSERT_GT (reese.size(), 2);
    // Closing the panel leaves the Reese filter in place for the arrow buttons.
    panel().close();

    auto& next = control<juce::Button> ("next");
    auto& previous = control<juce::Button> ("previous");
    // The first ">" lands on the first Reese row.
    window.click (window.centreOf (next));
    EXPECT_EQ (boxText(), reese[0]);
    // k runs up to the list's size, so the last step wraps back to reese[0].
    for (int k = 1; k <= reese.size(); ++k)
    {
        window.click (window.centreOf (next));
        EXPECT_EQ (boxText(), reese[k % reese.size()]);
    }
    // From reese[0], "<" wraps to the last Reese row.
    window.click (window.centreOf (previous));
    EXPECT_EQ (boxText(), reese[reese.size() - 1]);

    // With no filter, ">" goes through every preset: from the last, it wraps to "Init (Zero)".
    browser().setCategory ("All");
    const auto& order = browser().getShownRows();
    // Loading the last row of the unfiltered order sets up the wrap to the first factory program.
    ASSERT_TRUE (browser().loadRow (order.back()).wasOk());
    window.click (window.centreOf (next));
    EXPECT_EQ (boxText(), FactoryLibrary::get().getProgramName (0));
}

TEST_F (PresetBrowserWindow, SavingAsksForNameCategoryTagsAndCommentAndTheBrowserFindsIt)
{
    UiDriver::Window window (*editor);
    // Starts from a factory preset, so Save must ask for a new name.
    ASSERT_TRUE (browser().loadRow (library().findDisplayName ("Pluck: Twang Bass")).wasOk());

    // "Save" on a factory preset: the dialog, centred on the window, asks for a new name.
    window.click (window.centreOf (control ("save")));
    auto& dialog = editor->getSaveDialog();
    ASSERT_TRUE (dialog.isOpen());
    // Checks centring: the dialog's centre and the editor's centre must be equal.
    EXPECT_EQ (dialog.getBounds().getCentre(), editor->getLocalBounds().getCentre());
    auto& name = control<juce::TextEditor> ("saveName");
    EXPECT_TRUE (name.getText().isEmpty());
    EXPECT_TRUE (dialog.getMessage().contains ("factory preset"));
    EXPECT_EQ (control<juce::ComboBox> ("saveCategory").getText(), "Pluck");

    // Its own name and category cannot be taken.
    name.setText ("Twang Bass", true);
    window.click (window.centreOf (control ("saveConfirm")));
    EXPECT_TRUE (dialog.isOpen());
    EXPECT_TRUE (dialog.getMessage().contains ("cannot be overwritten"));
    // The refusal writes nothing: no Pluck folder appears in the user folder.
    EXPECT_FALSE (locations.userFolder.getChildFile ("Pluck").exists());

    // A new name in a new category, with tags and a comment.
    name.setText ("Night Bus", true);
    control<juce::ComboBox> ("saveCategory").setText ("Keys", juce::sendNotificationSync);
    // Every tag is first cleared without notification, so only the two tags clicked next end up
    // set.
    for (const auto& t : PresetInfo::tagVocabulary())
        control<juce::Button> ("saveTag:" + t).setToggleState (false, juce::dontSendNotification);
    window.click (window.centreOf (control ("saveTag:dark")));
    window.click (window.centreOf (control ("saveTag:long")));
    control<juce::TextEditor> ("saveComment").setText ("For the night tram to Zelvograd", true);
    window.click (window.centreOf (control ("saveConfirm")));
    EXPECT_FALSE (dialog.isOpen());
    EXPECT_EQ (boxText(), "Keys: Night Bus");
    // The file lands at userFolder/Keys/Night Bus.zelvora.
    const auto file = locations.userFolder.getChildFile ("Keys").getChildFile ("Night Bus.zelvora");
    EXPECT_TRUE (file.existsAsFile());

    // The browser lists it at once: under its new category, by a search for its comment.
    openByClick (window);
    EXPECT_TRUE (PresetFilter::listEntries (library()).contains ("Keys"));
    window.click (categoryPoint ("Keys"));
    EXPECT_EQ (shownNames(), juce::StringArray { "Keys: Night Bus" });
    window.click (categoryPoint ("All"));
    // The search matches the comment's text, in lower case.
    control<juce::TextEditor> ("browserSearch").setText ("zelvograd", true);
    UiDriver::settle();
    ASSERT_EQ (shownNames(), juce::StringArray { "Keys: Night Bus" });
    const auto& saved = library()[panel().getShownRows()[0]];
    EXPECT_EQ (saved.info.tags, (juce::StringArray { "dark", "long" }));
    // The loaded row points at the file that was just saved.
    EXPECT_EQ (library()[browser().getLoadedRow()].file, file) << "marked as the loaded one";
    panel().close();

    // Saved again under the same name: a warning first, "Replace" writes it.
    window.click (window.centreOf (control ("save")));
    // The dialog comes back with the saved name filled in.
    EXPECT_EQ (name.getText(), "Night Bus");
    control<juce::TextEditor> ("saveComment").setText ("Changed", true);
    window.click (window.centreOf (control ("saveConfirm")));
    // The first confirm only warns, and the file still holds the old comment.
    EXPECT_TRUE (dialog.isOpen());
    EXPECT_TRUE (dialog.getMessage().contains ("exists"));
    EXPECT_TRUE (file.loadFileAsString().contains ("For the night tram to Zelvograd"));
    // The second confirm replaces the file.
    window.click (window.centreOf (control ("saveConfirm")));
    EXPECT_FALSE (dialog.isOpen());
    EXPECT_TRUE (file.loadFileAsString().contains ("Changed"));
}

TEST_F (PresetBrowserWindow, TheLoadDialogOpensCentredOnTheWindow)
{
    UiDriver::Window window (*editor);
    window.click (window.centreOf (control ("load")));
    UiDriver::settle();
    juce::FileChooserDialogBox* dialog = nullptr;
    // The file chooser is looked for among the editor's direct children; if there are several, the
    // last one is taken.
    for (auto* child : editor->getChildren())
        if (auto* d = dynamic_cast<juce::FileChooserDialogBox*> (child))
            dialog = d;
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getBounds().getCentre(), editor->getLocalBounds().getCentre());
    // Closing the chooser through exitModalState leaves no modal dialog open when the test ends.
    dialog->exitModalState (0);
    UiDriver::settle();
}

TEST_F (PresetBrowserWindow, SnapshotsAtSeventyFiveAndOneHundredFiftyPercent)
{
    UiDriver::Window window (*editor);
    ASSERT_TRUE (browser().loadRow (library().findDisplayName ("Acid: Citric Bite")).wasOk());
    // The loaded preset is also starred, so that both marks show in the pictures.
    library().setFavourite (library().findDisplayName ("Acid: Citric Bite"), true);
    openByClick (window);
    browser().setCategory ("Acid");
    // Each scale is applied both to the editor and to its snapshot before the picture is written.
    for (const auto& [scale, percent] : { std::pair { 0.75f, 75 }, { 1.5f, 150 } })
    {
        editor->setUiScale (scale);
        Snapshots::writePng (editor->createComponentSnapshot (editor->getLocalBounds(), true, scale),
                             "browser-" + juce::String (percent) + ".png");
    }
    browser().setCategory ("All");
    control<juce::TextEditor> ("browserSearch").setText ("dark", true);
    UiDriver::settle();
    // Search text, then the mono tag, then a reopen give a picture of a filtered list.
    browser().setTag ("mono", true);
    panel().open();
    editor->setUiScale (0.75f);
    Snapshots::writePng (editor->createComponentSnapshot (editor->getLocalBounds(), true, 0.75f), "browser-search-75.png");
    panel().close();
    window.click (window.centreOf (control ("save")));
    Snapshots::writePng (editor->createComponentSnapshot (editor->getLocalBounds(), true, 0.75f), "browser-save-75.png");
    editor->getSaveDialog().close();
    // The scale returns to 1.0 after the last picture.
    editor->setUiScale (1.0f);
}

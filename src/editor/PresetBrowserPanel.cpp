/*
 * Shows the preset library as a floating panel where a category list, a search field, tag chips
 * and a sort button set the model's filter, and a row list draws the rows the model returns.
 * Controls write only to PresetBrowserModel; its notification reaches presetBrowserChanged, which
 * rebuilds shown, categoryEntries and cursorIndex through refreshContent while the panel is
 * visible. shown holds library row numbers in display order, so every list index is translated
 * through it before the library is read. open registers a desktop-wide mouse listener and close
 * removes it, letting OutsideClicks dismiss the panel; keys reach handleKey from both the search
 * field and the panel.
 */
#include "editor/PresetBrowserPanel.h"

#include "editor/TagChip.h"
#include "editor/look/ZelvoraFonts.h"

namespace
{
constexpr juce::uint32 panelColour = 0xff161616;
constexpr juce::uint32 panelEdge = 0xff505050;
constexpr juce::uint32 listColour = 0xff1e1e1e;
constexpr juce::uint32 textColour = 0xffd3d3d3;
constexpr juce::uint32 dimText = 0xff9a9a9a;
constexpr juce::uint32 selectedColour = 0xff34445e;
constexpr juce::uint32 loadedColour = 0xffd4af37;
constexpr juce::uint32 damagedColour = 0xffe07070;
constexpr juce::uint32 starOff = 0xff6a6a6a;

constexpr int pad = 10;
constexpr int categoryWidth = 160;
constexpr int searchHeight = 26;
constexpr int chipHeight = 22;
constexpr int sortWidth = 120;
constexpr int detailsHeight = 58;
constexpr float rowFont = 15.0f;
constexpr float smallFont = 13.0f;

// Column widths in pixels: category text starts at starColumnWidth + nameColumn + 8, tags a
// further categoryColumn + 8 to the right.
constexpr int nameColumn = 280;
constexpr int categoryColumn = 130;

juce::Path starPath (juce::Rectangle<float> area)
{
    juce::Path p;
    // Inner radius is 0.22 of the width and outer 0.5, so the points touch the box's edges; an 18
    // px box gives radii of about 4 and 9.
    p.addStar (area.getCentre(), 5, area.getWidth() * 0.22f, area.getWidth() * 0.5f, 0.0f);
    return p;
}
}

//==============================================================================
// The matching presets, one row each.
class PresetBrowserPanel::RowList : public juce::ListBox, private juce::ListBoxModel
{
public:
    explicit RowList (PresetBrowserPanel& p) : owner (p)
    {
        setModel (this);
        setRowHeight (PresetBrowserPanel::rowHeight);
        setComponentID ("browserRows");
        setColour (juce::ListBox::backgroundColourId, juce::Colour (listColour));
        setColour (juce::ListBox::outlineColourId, juce::Colour (panelEdge));
        setOutlineThickness (1);
        // The keyboard stays with the search field; the panel moves the selection itself.
        setWantsKeyboardFocus (false);
    }

    int getNumRows() override { return (int) owner.shown.size(); }

    void paintListBoxItem (int index, juce::Graphics& g, int width, int height, bool selected) override
    {
        // Indices outside shown and row numbers the library reports invalid paint nothing, leaving
        // a blank row.
        if (! juce::isPositiveAndBelow (index, (int) owner.shown.size()))
            return;
        auto& library = owner.model.getLibrary();
        const int r = owner.shown[(size_t) index];
        if (! library.isValidRow (r))
            return;
        const auto& row = library[r];
        const bool loaded = r == owner.model.getLoadedRow();

        if (selected)
            g.fillAll (juce::Colour (selectedColour));
        if (loaded)
        {
            g.setColour (juce::Colour (loadedColour));
            // A 3 px gold bar at the left edge marks the loaded preset, inset 2 px top and bottom.
            g.fillRect (0, 2, 3, height - 4);
        }

        // Square box inset 4 px from the row; a 26 px row gives an 18 px star at x 6.
        const auto star = juce::Rectangle<float> (6.0f, 4.0f, (float) height - 8.0f, (float) height - 8.0f);
        if (library.isFavourite (r))
        {
            g.setColour (juce::Colour (loadedColour));
            g.fillPath (starPath (star));
        }
        else
        {
            g.setColour (juce::Colour (starOff));
            g.strokePath (starPath (star), juce::PathStrokeType (1.2f));
        }

        int x = starColumnWidth + 4;
        // Damaged takes precedence over loaded for the name colour.
        const auto nameColour = row.isDamaged() ? damagedColour : loaded ? loadedColour : textColour;
        if (row.isDamaged())
        {
            // A damaged file: a mark before its name; hovering gives the reason.
            const auto mark = juce::Rectangle<float> ((float) x, 5.0f, (float) height - 10.0f, (float) height - 10.0f);
            g.setColour (juce::Colour (damagedColour));
            g.fillEllipse (mark);
            g.setColour (juce::Colours::black);
            g.setFont (ZelvoraFonts::plain (smallFont, juce::Font::bold));
            g.drawText ("!", mark, juce::Justification::centred);
            // Shifts the name right by the mark's width plus 6 px, i.e. (height - 10) + 6.
            x += height - 4;
        }
        g.setColour (juce::Colour (nameColour));
        g.setFont (ZelvoraFonts::plain (rowFont, loaded ? juce::Font::bold : juce::Font::plain));
        // The name's width shrinks by however far x moved past the star column, so the name still
        // ends at starColumnWidth + nameColumn.
        g.drawText (row.info.name, x, 0, nameColumn - (x - starColumnWidth), height, juce::Justification::centredLeft, true);

        g.setColour (juce::Colour (dimText));
        g.setFont (ZelvoraFonts::plain (smallFont));
        const int cx = starColumnWidth + nameColumn + 8;
        g.drawText (row.isFactory() ? row.info.category : row.info.category + " (user)", cx, 0, categoryColumn, height,
                    juce::Justification::centredLeft, true);
        const int tx = cx + categoryColumn + 8;
        // Damaged rows show their load problem where the tags would be.
        g.drawText (row.isDamaged() ? row.problem : row.info.tags.joinIntoString (" "), tx, 0, width - tx - 6, height,
                    juce::Justification::centredLeft, true);
    }

    void listBoxItemClicked (int index, const juce::MouseEvent& e) override
    {
        // A click inside the star column toggles the favourite without loading; anywhere else a
        // single click loads but leaves the panel open.
        if (e.x < starColumnWidth && juce::isPositiveAndBelow (index, (int) owner.shown.size()))
        {
            owner.model.toggleFavourite (owner.shown[(size_t) index]);
            return;
        }
        owner.loadShown (index, false);
    }

    void listBoxItemDoubleClicked (int index, const juce::MouseEvent& e) override
    {
        // On the star column the first click has already toggled the favourite, so a double-click
        // there does nothing more; elsewhere it loads and closes.
        if (e.x >= starColumnWidth)
            owner.loadShown (index, true);
    }

    juce::String getTooltipForRow (int index) override
    {
        if (! juce::isPositiveAndBelow (index, (int) owner.shown.size()))
            return {};
        const auto& row = owner.model.getLibrary()[owner.shown[(size_t) index]];
        if (row.isDamaged())
            return row.file.getFileName() + " does not load: " + row.problem;
        // Factory presets show their display name, user presets the file's full path.
        return row.isFactory() ? row.displayName() : row.file.getFullPathName();
    }

private:
    PresetBrowserPanel& owner;
};

//==============================================================================
// "All", each category, "Favourites", "User".
class PresetBrowserPanel::CategoryList : public juce::ListBox, private juce::ListBoxModel
{
public:
    explicit CategoryList (PresetBrowserPanel& p) : owner (p)
    {
        setModel (this);
        setRowHeight (PresetBrowserPanel::rowHeight);
        setComponentID ("browserCategories");
        setColour (juce::ListBox::backgroundColourId, juce::Colour (listColour));
        setColour (juce::ListBox::outlineColourId, juce::Colour (panelEdge));
        setOutlineThickness (1);
        setWantsKeyboardFocus (false);
    }

    int getNumRows() override { return owner.categoryEntries.size(); }

    void paintListBoxItem (int index, juce::Graphics& g, int width, int height, bool) override
    {
        const auto entry = owner.categoryEntries[index];
        // The highlight follows the model's category filter, not the ListBox's own selection,
        // which this list ignores.
        const bool chosen = entry == owner.model.getFilter().category;
        if (chosen)
            g.fillAll (juce::Colour (selectedColour));
        g.setColour (juce::Colour (chosen ? loadedColour : textColour));
        g.setFont (ZelvoraFonts::plain (rowFont, chosen ? juce::Font::bold : juce::Font::plain));
        g.drawText (entry, 10, 0, width - 14, height, juce::Justification::centredLeft, true);
    }

    void listBoxItemClicked (int index, const juce::MouseEvent&) override
    {
        // Only sets the filter; the model's notification then refreshes the panel.
        if (juce::isPositiveAndBelow (index, owner.categoryEntries.size()))
            owner.model.setCategory (owner.categoryEntries[index]);
    }

private:
    PresetBrowserPanel& owner;
};

//==============================================================================
// Filters as the musician types; the list's keys reach the panel before the text box.
class PresetBrowserPanel::SearchField : public juce::TextEditor
{
public:
    explicit SearchField (PresetBrowserPanel& p) : owner (p)
    {
        setComponentID ("browserSearch");
        setTextToShowWhenEmpty ("Search name, category, tag, author, comment", juce::Colour (dimText));
        setFont (ZelvoraFonts::plain (rowFont));
        setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff2a2a2a));
        setColour (juce::TextEditor::textColourId, juce::Colour (textColour));
        setColour (juce::TextEditor::outlineColourId, juce::Colour (panelEdge));
        setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff7a7a7a));
        setIndents (6, 5);
        // The editor leaves Escape and Return unconsumed, so when handleKey declines them they
        // travel on to parent components.
        setEscapeAndReturnKeysConsumed (false);
        // Every edit updates the model's search text at once.
        onTextChange = [this] { owner.model.setSearchText (getText()); };
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        // handleKey runs first, so arrows move the preset cursor instead of the caret and Escape
        // or Return close the panel; other keys edit text.
        return owner.handleKey (key) || juce::TextEditor::keyPressed (key);
    }

private:
    PresetBrowserPanel& owner;
};

//==============================================================================
// A press anywhere outside the open panel (and outside the box that opens it) closes it.
class PresetBrowserPanel::OutsideClicks : public juce::MouseListener
{
public:
    explicit OutsideClicks (PresetBrowserPanel& p) : owner (p) {}

    void mouseDown (const juce::MouseEvent& e) override
    {
        auto* c = e.eventComponent;
        // Ignores presses while closed and any press on the panel itself or its children.
        if (! owner.isOpen() || c == nullptr || c == &owner || owner.isParentOf (c))
            return;
        // A press on the opener is left to the opener's own handling.
        if (owner.opener != nullptr && (c == owner.opener || owner.opener->isParentOf (c)))
            return;
        // Only this window's clicks: another window's (a menu, a dialog) leaves it open.
        if (c->getTopLevelComponent() != owner.getTopLevelComponent())
            return;
        owner.close();
    }

private:
    PresetBrowserPanel& owner;
};

//==============================================================================
PresetBrowserPanel::PresetBrowserPanel (PresetBrowserModel& m) : model (m)
{
    setComponentID ("presetBrowser");
    setWantsKeyboardFocus (true);
    // Each child keeps a reference back to this panel and reads its shown, categoryEntries and
    // model.
    categories = std::make_unique<CategoryList> (*this);
    search = std::make_unique<SearchField> (*this);
    rows = std::make_unique<RowList> (*this);
    outsideClicks = std::make_unique<OutsideClicks> (*this);
    addAndMakeVisible (*categories);
    addAndMakeVisible (*search);
    addAndMakeVisible (*rows);

    for (const auto& tag : PresetInfo::tagVocabulary())
    {
        auto* chip = tagChips.add (TagChip::make (tag, "tag:"));
        chip->setWantsKeyboardFocus (false);
        chip->setTooltip ("Only presets tagged \"" + tag + "\" (several chips: all of them)");
        // The chip's current toggle state tells the model whether the tag is now required.
        chip->onClick = [this, chip, tag] { model.setTag (tag, chip->getToggleState()); };
        addAndMakeVisible (chip);
    }

    sortButton.setComponentID ("browserSort");
    sortButton.setWantsKeyboardFocus (false);
    sortButton.setColour (juce::TextButton::buttonColourId, juce::Colour (TagChip::offColour));
    sortButton.setColour (juce::TextButton::textColourOffId, juce::Colour (textColour));
    sortButton.setTooltip ("Sort by category then name, or by name");
    sortButton.onClick = [this] {
        // Flips between the two sort orders on each click.
        model.setSort (model.getFilter().sort == PresetLibrary::Sort::byName ? PresetLibrary::Sort::byCategory
                                                                               : PresetLibrary::Sort::byName);
    };
    addAndMakeVisible (sortButton);

    for (auto* label : { &details, &count })
    {
        label->setColour (juce::Label::textColourId, juce::Colour (textColour));
        label->setFont (ZelvoraFonts::plain (smallFont + 1.0f));
        addAndMakeVisible (*label);
    }
    empty.setText ("No preset matches: clear the search or a tag, or choose another category.", juce::dontSendNotification);
    empty.setColour (juce::Label::textColourId, juce::Colour (dimText));
    empty.setFont (ZelvoraFonts::plain (rowFont));
    empty.setJustificationType (juce::Justification::centredTop);
    empty.setInterceptsMouseClicks (false, false);
    // Added hidden; refreshContent shows it only when shown is empty, and it ignores clicks so the
    // list beneath still receives them.
    addChildComponent (empty);
    details.setComponentID ("browserDetails");
    details.setJustificationType (juce::Justification::topLeft);
    details.setMinimumHorizontalScale (1.0f);
    count.setComponentID ("browserCount");
    count.setJustificationType (juce::Justification::topRight);
    count.setColour (juce::Label::textColourId, juce::Colour (dimText));

    // Starts hidden; open makes it visible.
    setVisible (false);
    model.addListener (this);
}

PresetBrowserPanel::~PresetBrowserPanel()
{
    // Removed here as well as in close, so a panel destroyed while open leaves no listener
    // registered with the desktop.
    juce::Desktop::getInstance().removeGlobalMouseListener (outsideClicks.get());
    model.removeListener (this);
}

//==============================================================================
void PresetBrowserPanel::open()
{
    // Files added, changed or removed outside, and another instance's favourites, show now.
    model.getLibrary().refresh();
    // Restores the field from the filter without notification, so onTextChange does not send the
    // same text back to the model.
    search->setText (model.getFilter().text, juce::dontSendNotification);
    refreshContent();
    setVisible (true);
    // Raises the panel without taking focus; focus goes to the search field below, and only when
    // the panel is actually on screen.
    toFront (false);
    juce::Desktop::getInstance().addGlobalMouseListener (outsideClicks.get());
    if (cursorIndex >= 0)
        rows->scrollToEnsureRowIsOnscreen (cursorIndex);
    if (isShowing())
        search->grabKeyboardFocus();
}

void PresetBrowserPanel::close()
{
    // Closing a hidden panel does nothing, so onClosed fires once per open.
    if (! isVisible())
        return;
    juce::Desktop::getInstance().removeGlobalMouseListener (outsideClicks.get());
    setVisible (false);
    if (onClosed)
        onClosed();
}

//==============================================================================
void PresetBrowserPanel::presetBrowserChanged (PresetBrowserModel&)
{
    // A hidden panel ignores changes; open rebuilds everything anyway.
    if (isVisible())
        refreshContent();
}

void PresetBrowserPanel::refreshContent()
{
    shown = model.getShownRows();
    const auto entries = PresetFilter::listEntries (model.getLibrary());
    // The category list is reset only when its entries differ, but repainted every time since the
    // chosen category may have changed.
    if (entries != categoryEntries)
    {
        categoryEntries = entries;
        categories->updateContent();
    }
    categories->repaint();

    const int cursor = model.getCursorRow();
    const auto at = std::find (shown.begin(), shown.end(), cursor);
    // The cursor's position within shown, or -1 when there is no cursor or the filter hides it;
    // shown {7, 3, 12} with cursor 3 gives 1.
    cursorIndex = cursor >= 0 && at != shown.end() ? (int) (at - shown.begin()) : -1;
    rows->updateContent();
    empty.setVisible (shown.empty());
    if (cursorIndex >= 0)
        rows->selectRow (cursorIndex, true, true);
    else
        rows->deselectAllRows();
    rows->repaint();

    setSortButtonText();
    for (auto* chip : tagChips)
        chip->setToggleState (model.getFilter().tags.contains (chip->getButtonText()), juce::dontSendNotification);
    const int total = model.getLibrary().size();
    // For example "12 of 340 presets (reading the folder)" while a scan runs.
    count.setText (juce::String ((int) shown.size()) + " of " + juce::String (total) + " presets"
                       + (model.getLibrary().isScanning() ? " (reading the folder)" : ""),
                   juce::dontSendNotification);
    refreshDetails();
}

void PresetBrowserPanel::refreshDetails()
{
    auto& library = model.getLibrary();
    const int r = model.getCursorRow();
    juce::String text;
    // An invalid or negative cursor leaves the details empty.
    if (library.isValidRow (r))
    {
        const auto& row = library[r];
        if (row.isDamaged())
            text = row.displayName() + ": not loaded: " + row.problem;
        else
        {
            text = row.info.comment.isNotEmpty() ? row.info.comment : juce::String ("No comment");
            text << "\n" << (row.info.author.isNotEmpty() ? "by " + row.info.author : juce::String ("No author"));
        }
    }
    details.setText (text, juce::dontSendNotification);
}

void PresetBrowserPanel::setSortButtonText()
{
    sortButton.setButtonText (model.getFilter().sort == PresetLibrary::Sort::byName ? "Sort: Name" : "Sort: Category");
}

//==============================================================================
void PresetBrowserPanel::loadShown (int index, bool thenClose)
{
    if (! juce::isPositiveAndBelow (index, (int) shown.size()))
        return;
    const int row = shown[(size_t) index];
    juce::Result result = juce::Result::ok();
    // A double-click's first click has loaded it already.
    if (! (thenClose && row == model.getLoadedRow()))
        result = model.loadRow (row);
    if (onLoaded)
        onLoaded (result, row);
    // Keeps the loaded row visible after a click or an arrow key.
    rows->scrollToEnsureRowIsOnscreen (index);
    if (thenClose)
        close();
}

void PresetBrowserPanel::moveSelection (int delta)
{
    if (shown.empty())
        return;
    // With no cursor, down starts at the first row and up at the last; otherwise the move is
    // clamped to the ends, so with 5 rows and cursor 4 a down press gives 4 again and returns
    // without loading.
    int index = cursorIndex < 0 ? (delta > 0 ? 0 : (int) shown.size() - 1)
                                : juce::jlimit (0, (int) shown.size() - 1, cursorIndex + delta);
    if (index == cursorIndex)
        return;
    // Moving the selection loads the preset, as a single click does.
    loadShown (index, false);
}

bool PresetBrowserPanel::handleKey (const juce::KeyPress& key)
{
    if (! isVisible())
        return false;
    // Return only closes; the preset under the cursor is already loaded.
    if (key.isKeyCode (juce::KeyPress::escapeKey) || key.isKeyCode (juce::KeyPress::returnKey))
    {
        close();
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::downKey))
    {
        moveSelection (key.isKeyCode (juce::KeyPress::upKey) ? -1 : 1);
        return true;
    }
    // Other keys go unhandled so the search field can type them.
    return false;
}

bool PresetBrowserPanel::keyPressed (const juce::KeyPress& key)
{
    // Used when the panel itself holds focus rather than the search field.
    return handleKey (key);
}

//==============================================================================
void PresetBrowserPanel::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (panelColour));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
    g.setColour (juce::Colour (panelEdge));
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 4.0f, 1.0f);
}

void PresetBrowserPanel::resized()
{
    auto area = getLocalBounds().reduced (pad);
    // The details strip is taken first, so it spans the full width below the category list as
    // well.
    auto bottom = area.removeFromBottom (detailsHeight);
    categories->setBounds (area.removeFromLeft (categoryWidth));
    area.removeFromLeft (pad);

    auto top = area.removeFromTop (searchHeight);
    sortButton.setBounds (top.removeFromRight (sortWidth));
    top.removeFromRight (pad);
    search->setBounds (top);
    area.removeFromTop (6);

    auto chips = area.removeFromTop (chipHeight);
    const int n = tagChips.size();
    const int gap = 4;
    // Chips share the width equally after the gaps; jmax avoids dividing by zero with an empty
    // vocabulary. For 500 px and 5 chips: (500 - 16) / 5 = 96 px each, the remainder left unused.
    const int w = (chips.getWidth() - gap * (n - 1)) / juce::jmax (1, n);
    for (int i = 0; i < n; ++i)
        tagChips[i]->setBounds (chips.getX() + i * (w + gap), chips.getY(), w, chips.getHeight());
    area.removeFromTop (6);
    rows->setBounds (area);
    // The empty-result message overlays the list, inset 8 px and pushed 30 px further down.
    empty.setBounds (area.reduced (8).withTrimmedTop (30));

    bottom.removeFromTop (6);
    // The count takes the right 200 px of the bottom strip; details get the rest.
    count.setBounds (bottom.removeFromRight (200));
    details.setBounds (bottom);
}

/*
 * Builds the save form, fills it from the loaded preset on each open, and turns a press of Save or
 * Return into a checked save through the model. confirm reads the fields, asks the model's
 * planSave which case applies, and writes only when the plan is ok or on a second press for the
 * same existing file. armedToReplace is the one piece of state that links those two presses, and
 * any edit of the name or category clears it. onSaved runs only after a successful write, once the
 * dialog has closed.
 */
#include "editor/PresetSaveDialog.h"

#include "editor/TagChip.h"
#include "editor/look/ZelvoraFonts.h"

namespace
{
constexpr juce::uint32 dialogColour = 0xff1c1c1c;
constexpr juce::uint32 edgeColour = 0xff6a6a6a;
constexpr juce::uint32 textColour = 0xffd3d3d3;
constexpr juce::uint32 warnColour = 0xffe0b050;
constexpr juce::uint32 fieldColour = 0xff2a2a2a;

// Layout sizes in dialog pixels: pad is the margin inside the border, and captionWidth is the left
// column of every field row.
constexpr int pad = 14;
constexpr int captionWidth = 80;
constexpr int fieldHeight = 26;
constexpr int chipsPerRow = 6;
constexpr float fontSize = 15.0f;

// Gives both text fields the same font, colours and indents; the category box is left with its
// default look.
void styleField (juce::TextEditor& e)
{
    e.setFont (ZelvoraFonts::plain (fontSize));
    e.setColour (juce::TextEditor::backgroundColourId, juce::Colour (fieldColour));
    e.setColour (juce::TextEditor::textColourId, juce::Colour (textColour));
    e.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff505050));
    e.setIndents (6, 5);
}
}

PresetSaveDialog::PresetSaveDialog (PresetBrowserModel& m) : model (m)
{
    setComponentID ("saveDialog");
    setWantsKeyboardFocus (true);

    title.setText ("Save preset", juce::dontSendNotification);
    title.setFont (ZelvoraFonts::plain (fontSize + 3.0f, juce::Font::bold));
    nameCaption.setText ("Name", juce::dontSendNotification);
    categoryCaption.setText ("Category", juce::dontSendNotification);
    tagsCaption.setText ("Tags", juce::dontSendNotification);
    commentCaption.setText ("Comment", juce::dontSendNotification);
    // Every label gets the text colour and is added to the dialog, and all but the title take the
    // smaller font. message is recoloured to the warning colour after the loop, which is why that
    // line has to come after it.
    for (auto* l : { &title, &nameCaption, &categoryCaption, &tagsCaption, &commentCaption, &message })
    {
        l->setColour (juce::Label::textColourId, juce::Colour (textColour));
        if (l != &title)
            l->setFont (ZelvoraFonts::plain (fontSize - 1.0f));
        addAndMakeVisible (*l);
    }
    message.setComponentID ("saveMessage");
    message.setColour (juce::Label::textColourId, juce::Colour (warnColour));
    message.setJustificationType (juce::Justification::topLeft);

    name.setComponentID ("saveName");
    styleField (name);
    // Caps the name at PresetInfo::maxNameLength characters as it is typed.
    name.setInputRestrictions (PresetInfo::maxNameLength);
    name.onTextChange = [this] { fieldsChanged(); };
    name.onReturnKey = [this] { confirm(); };
    name.onEscapeKey = [this] { close(); };
    addAndMakeVisible (name);

    category.setComponentID ("saveCategory");
    category.setEditableText (true);
    category.setTooltip ("One of the list, or type a new category");
    category.onChange = [this] { fieldsChanged(); };
    addAndMakeVisible (category);

    comment.setComponentID ("saveComment");
    styleField (comment);
    comment.setMultiLine (true, true);
    // Return in the comment confirms instead of starting a new line; the field still wraps long
    // text.
    comment.setReturnKeyStartsNewLine (false);
    comment.setInputRestrictions (PresetInfo::maxCommentLength);
    comment.onReturnKey = [this] { confirm(); };
    comment.onEscapeKey = [this] { close(); };
    addAndMakeVisible (comment);

    // One toggle chip per vocabulary word, in vocabulary order; resized lays them out in rows of
    // chipsPerRow.
    for (const auto& tag : PresetInfo::tagVocabulary())
    {
        addAndMakeVisible (tagChips.add (TagChip::make (tag, "saveTag:")));
    }

    saveButton.setComponentID ("saveConfirm");
    cancelButton.setComponentID ("saveCancel");
    saveButton.onClick = [this] { confirm(); };
    cancelButton.onClick = [this] { close(); };
    addAndMakeVisible (saveButton);
    addAndMakeVisible (cancelButton);

    // Starts hidden at its fixed size; open places and shows it.
    setSize (width, height);
    setVisible (false);
}

void PresetSaveDialog::open (juce::Rectangle<int> area)
{
    const auto loaded = model.describeLoaded();
    // Planning a save of the loaded preset's own description shows whether it is a factory preset,
    // and that decides whether its name is kept.
    const bool factory = model.planSave (loaded).check == PresetBrowserModel::SaveCheck::factoryPreset;

    // The choices are rebuilt on every open from the library's categories plus the user category,
    // with item IDs from 1. The text is set separately, so a category that is not in the list
    // still shows.
    category.clear (juce::dontSendNotification);
    auto entries = model.getLibrary().getCategories();
    entries.add (PresetInfo::userCategory);
    category.addItemList (entries, 1);
    category.setText (loaded.category, juce::dontSendNotification);
    // A factory preset is never written over: the dialog asks for a name of its own.
    name.setText (factory ? juce::String() : loaded.name, juce::dontSendNotification);
    comment.setText (loaded.comment, juce::dontSendNotification);
    for (auto* chip : tagChips)
        chip->setToggleState (loaded.hasTag (chip->getButtonText()), juce::dontSendNotification);
    // A fresh open is never armed, so the first press on an existing name warns again.
    armedToReplace = juce::File();
    saveButton.setButtonText ("Save");
    say (factory ? "\"" + loaded.name + "\" is a factory preset: give your version a name of its own." : juce::String());

    setBounds (area.withSizeKeepingCentre (width, height));
    setVisible (true);
    toFront (false);
    // Focus is only taken when the dialog is actually on screen; with a hidden parent it opens
    // without the keyboard.
    if (isShowing())
        name.grabKeyboardFocus();
}

void PresetSaveDialog::close()
{
    setVisible (false);
}

// Reads the form as a PresetInfo: the text fields are trimmed, and the tags come from the toggled
// chips in chip order and pass through normaliseTags.
PresetInfo PresetSaveDialog::fields() const
{
    PresetInfo info;
    info.name = name.getText().trim();
    info.category = category.getText().trim();
    info.comment = comment.getText().trim();
    juce::StringArray tags;
    for (auto* chip : tagChips)
        if (chip->getToggleState())
            tags.add (chip->getButtonText());
    info.tags = PresetInfo::normaliseTags (tags);
    return info;
}

// Called only from name and category edits; changing the comment or the tags leaves an armed
// Replace in place.
void PresetSaveDialog::fieldsChanged()
{
    // A new name or category asks again before anything is replaced.
    if (armedToReplace != juce::File())
    {
        armedToReplace = juce::File();
        saveButton.setButtonText ("Save");
        say ({});
    }
}

void PresetSaveDialog::say (const juce::String& text)
{
    message.setText (text, juce::dontSendNotification);
}

void PresetSaveDialog::confirm()
{
    const auto info = fields();
    // The plan is made fresh from the current fields on every press, so any change since the last
    // press is checked anew.
    const auto plan = model.planSave (info);
    bool replace = false;
    switch (plan.check)
    {
        // Each blocking case shows its message and returns without writing, leaving any arming as
        // it was.
        case PresetBrowserModel::SaveCheck::noName: say ("Give the preset a name."); return;
        case PresetBrowserModel::SaveCheck::noCategory: say ("Choose a category from the list or type a new one."); return;
        case PresetBrowserModel::SaveCheck::factoryPreset:
            say ("\"" + info.category + ": " + info.name + "\" is a factory preset and cannot be overwritten: choose a new name.");
            return;
        case PresetBrowserModel::SaveCheck::exists:
            // Replacing takes two presses on the same target. The first press stores plan.file and
            // relabels the button; a second press whose plan names that same file falls through
            // with replace set. Example: if Pads: Warm exists, the first press warns and the
            // second writes over it.
            if (armedToReplace != plan.file)
            {
                armedToReplace = plan.file;
                saveButton.setButtonText ("Replace");
                say ("\"" + info.category + ": " + info.name + "\" exists. Press Replace to overwrite it.");
                return;
            }
            replace = true;
            break;
        case PresetBrowserModel::SaveCheck::ok: break;
    }

    // When the write fails, the dialog stays open with the model's error, and the arming and the
    // Replace label stay as they were.
    if (const auto result = model.save (info, replace); result.failed())
    {
        say ("Not saved: " + result.getErrorMessage());
        return;
    }
    // The dialog closes before onSaved runs. The file handed on is found by planning again from
    // the same fields after the write.
    close();
    if (onSaved)
        onSaved (model.planSave (info).file);
}

// Keys that reach the dialog itself; the text fields handle their own Return and Escape through
// their callbacks.
bool PresetSaveDialog::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        close();
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        confirm();
        return true;
    }
    return false;
}

void PresetSaveDialog::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (dialogColour));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    g.setColour (juce::Colour (edgeColour));
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 6.0f, 1.0f);
}

void PresetSaveDialog::resized()
{
    // Lays out from the top inside the pad margin: the title, then the name, category, tag and
    // comment rows, each with its caption on the left. The buttons go at the bottom right, and
    // message takes whatever height is left between them.
    auto area = getLocalBounds().reduced (pad);
    title.setBounds (area.removeFromTop (28));
    area.removeFromTop (6);

    // Takes a row of height h from the top, puts the caption in its left captionWidth at field
    // height, leaves an 8-pixel gap below, and returns the rest of the row for the control.
    auto row = [&area] (juce::Label& caption, int h) {
        auto r = area.removeFromTop (h);
        caption.setBounds (r.removeFromLeft (captionWidth).withHeight (fieldHeight));
        area.removeFromTop (8);
        return r;
    };
    name.setBounds (row (nameCaption, fieldHeight));
    category.setBounds (row (categoryCaption, fieldHeight));
    auto chips = row (tagsCaption, 2 * fieldHeight + 4);
    const int gap = 4;
    // The chips share the row with 4-pixel gaps. With a width of 560, the area is 560 - 28 = 532
    // and the chips get 532 - 80 = 452, so w = (452 - 20) / 6 = 72. Chip i goes in column i % 6
    // and line i / 6; the row is two lines tall, room for twelve chips.
    const int w = (chips.getWidth() - gap * (chipsPerRow - 1)) / chipsPerRow;
    for (int i = 0; i < tagChips.size(); ++i)
        tagChips[i]->setBounds (chips.getX() + (i % chipsPerRow) * (w + gap), chips.getY() + (i / chipsPerRow) * (fieldHeight + 4),
                                w, fieldHeight);
    comment.setBounds (row (commentCaption, 2 * fieldHeight + 8));

    // The buttons are taken from the bottom before message gets the rest, so the message area
    // shrinks while the buttons keep their size.
    auto buttons = area.removeFromBottom (fieldHeight + 2);
    cancelButton.setBounds (buttons.removeFromRight (90));
    buttons.removeFromRight (8);
    saveButton.setBounds (buttons.removeFromRight (90));
    message.setBounds (area);
}

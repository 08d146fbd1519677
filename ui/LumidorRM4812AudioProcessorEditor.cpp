#include "LumidorRM4812AudioProcessorEditor.h"

#include "ExternalLauncher.h"
#include "LumidorRM4812BinImg.h"
#include "LumidorRM4812UpperPanelBinImg.h"
#include "plugin/PatchXml.h"
#include "plugin/RegularFile.h"
#include "ui/components/PathContainment.h"

namespace
{
/** One child of the window: its name (the member's), where it sits, and the
    film strip it draws, if any. */
struct ChildLayout
{
    const char* name;
    int x, y, width, height;
    const char* image;
    int imageSize;
    int frames;

    juce::Rectangle<int> bounds() const noexcept { return {x, y, width, height}; }

    juce::Image decodeImage() const
    {
        return image != nullptr ? juce::ImageFileFormat::loadFrom (image, (size_t) imageSize) : juce::Image();
    }
};

namespace Main = LumidorRM4812BinImg;
namespace Upper = LumidorRM4812UpperPanelBinImg;

// The window's layout, in creation order: a later child lies above an earlier
// one. Four buttons are larger than their frames and draw them stretched
// (file, previous, next, copy); the hot spots draw nothing and only catch
// clicks over labels printed on the background. The about hot spot reaches
// into the bottom of the type switch, so it lies below the switch: a click on
// the switch's lowest part (OPTO) moves the switch.
enum ChildIndex
{
    fileButtonRow,
    presetDecButtonRow,
    presetIncButtonRow,
    presetMenuRow,
    abButtonRow,
    abCopyButtonRow,
    bypassButtonRow,
    linkOnButtonRow,
    aboutShowButtonRow,
    typeKnobRow,
    compKnobRow,
    releaseKnobRow,
    levelKnobRow,
    aboutContainerRow,
    type1ShortcutButtonRow,
    type2ShortcutButtonRow,
    type3ShortcutButtonRow,
    savePresetBrowserRow,
    overwritePresetComponentRow,
    alertRow,
    numChildren
};

const ChildLayout childLayout[numChildren] = {
    {"fileButton_", 4, 3, 60, 28, Upper::file_png, Upper::file_pngSize, 2},
    {"presetDecButton_", 262, 3, 29, 28, Upper::left_png, Upper::left_pngSize, 2},
    {"presetIncButton_", 291, 3, 29, 28, Upper::right_png, Upper::right_pngSize, 2},
    {"presetMenu_", 67, 3, 192, 26, nullptr, 0, 0},
    {"abButton_", 92, 35, 62, 23, Upper::ab_png, Upper::ab_pngSize, 2},
    {"abCopyButton_", 162, 30, 75, 26, Upper::atob_png, Upper::atob_pngSize, 2},
    {"bypassButton_", 222, 354, 90, 99, Main::bypass_png, Main::bypass_pngSize, 4},
    {"linkOnButton_", 263, 62, 54, 22, Upper::link_png, Upper::link_pngSize, 2},
    {"aboutShowButton_", 15, 379, 109, 58, nullptr, 0, 0},
    {"typeKnob_", 18, 297, 64, 90, Main::type_png, Main::type_pngSize, 3},
    {"compKnob_", 35, 136, 64, 65, Main::comp_png, Main::comp_pngSize, 101},
    {"releaseKnob_", 131, 156, 64, 65, Main::release_png, Main::release_pngSize, 101},
    {"levelKnob_", 226, 177, 64, 65, Main::level_png, Main::level_pngSize, 101},
    {"aboutContainer_", 0, 0, 325, 454, nullptr, 0, 0},
    {"type1ShortcutButton_", 88, 304, 39, 10, nullptr, 0, 0},
    {"type2ShortcutButton_", 88, 323, 18, 10, nullptr, 0, 0},
    {"type3ShortcutButton_", 88, 342, 49, 10, nullptr, 0, 0},
    {"savePresetBrowser_", 0, 0, 325, 454, nullptr, 0, 0},
    {"overwritePresetComponent_", 0, 0, 325, 454, nullptr, 0, 0},
    {"alert_", 0, 0, 325, 454, nullptr, 0, 0},
};

constexpr int typeKnobDragHeight = 45;
constexpr int alertIcon = TalvorAlertComponent::warningIcon;
constexpr int missingManualIcon = TalvorAlertComponent::crossIcon;

juce::Image decodeUpper (const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

/** Creates a widget named after its member, adds it to the editor at once (so
    that creation order is z-order) and gives it its strip and bounds. */
template <typename Widget>
std::unique_ptr<Widget> addImageChild (juce::Component& parent, ChildIndex index)
{
    const auto& row = childLayout[index];
    auto widget = std::make_unique<Widget> (row.name);
    parent.addAndMakeVisible (*widget);

    if (row.image != nullptr)
        widget->setImage (row.decodeImage());

    widget->setBounds (row.bounds());
    return widget;
}

std::unique_ptr<TalvorKnob> addKnob (juce::Component& parent, ChildIndex index, float value, float doubleClickValue)
{
    const auto& row = childLayout[index];
    auto knob = std::make_unique<TalvorKnob> (row.name);
    parent.addAndMakeVisible (*knob);
    knob->setImage (row.decodeImage(), row.frames, false);
    knob->setBounds (row.bounds());
    knob->setValue ((double) value, juce::dontSendNotification);
    knob->setDoubleClickReturnValue (true, (double) doubleClickValue);
    return knob;
}
} // namespace

//==============================================================================
LumidorRM4812AudioProcessorEditor::LumidorRM4812AudioProcessorEditor (LumidorRM4812AudioProcessor* owner)
    : juce::AudioProcessorEditor (owner)
{
    setLookAndFeel (&lookAndFeel);

    backgroundImage = juce::ImageFileFormat::loadFrom (Main::background_png, (size_t) Main::background_pngSize);
    setSize (backgroundImage.getWidth(), backgroundImage.getHeight());

    auto& processor = getProcessor();
    const int program = processor.currentProgram.load();
    const int channel = processor.programs[program].activeChannel.load();
    const auto userPresetFolder = LumidorRM4812AudioProcessor::getUserPresetFolder();

    // Initial states are set without notification and every listener is
    // attached last, so building the window sends nothing to the host.
    fileButton_ = addImageChild<Talvor2StateKickButton> (*this, fileButtonRow);
    fileButton_->addListener (this);

    presetDecButton_ = addImageChild<Talvor2StateKickButton> (*this, presetDecButtonRow);
    presetDecButton_->addListener (this);

    presetIncButton_ = addImageChild<Talvor2StateKickButton> (*this, presetIncButtonRow);
    presetIncButton_->addListener (this);

    presetMenu_ = std::make_unique<TalvorPresetMenu> (childLayout[presetMenuRow].name);
    addAndMakeVisible (*presetMenu_);
    presetMenu_->setDirectoryPath (userPresetFolder.getFullPathName());
    presetMenu_->setFileExtension ("*.trmp");
    presetMenu_->setSelectedFilePath (processor.getPresetPath (program, channel));
    presetMenu_->setBounds (childLayout[presetMenuRow].bounds());
    presetMenu_->setColour (juce::Label::textColourId, juce::Colours::black);
    presetMenu_->addListener (this);

    // The A/B switch and the copy button's picture follow the processor on the
    // first tick, which sees channelChanged.
    abButton_ = addImageChild<Talvor2StateButton> (*this, abButtonRow);
    abButton_->addListener (this);

    abCopyButton_ = addImageChild<Talvor2StateKickButton> (*this, abCopyButtonRow);
    abCopyButton_->addListener (this);

    bypassButton_ = addImageChild<Talvor4StateButton3PDT> (*this, bypassButtonRow);
    bypassButton_->setToggleState (processor.getParameter (HostParameter::onBypass) > 0.0f, juce::dontSendNotification);
    bypassButton_->addListener (this);

    linkOnButton_ = addImageChild<Talvor2StateButton> (*this, linkOnButtonRow);
    linkOnButton_->setToggleState (processor.getParameter (HostParameter::linkOn) > 0.0f, juce::dontSendNotification);
    linkOnButton_->addListener (this);

    aboutShowButton_ = addImageChild<Talvor2StateKickButton> (*this, aboutShowButtonRow);
    aboutShowButton_->addListener (this);

    {
        const auto& row = childLayout[typeKnobRow];
        typeKnob_ = std::make_unique<TalvorVerticalSwitch2> (row.name);
        addAndMakeVisible (*typeKnob_);
        typeKnob_->setImage (row.decodeImage(), row.frames);
        typeKnob_->setRange (0.0, 1.0, 0.5);
        typeKnob_->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        typeKnob_->setBounds (row.bounds());
        typeKnob_->setValue ((double) processor.getParameter (HostParameter::compressorType), juce::dontSendNotification);
        typeKnob_->setControllableImageHeight (typeKnobDragHeight);
        typeKnob_->addListener (this);
    }

    compKnob_ = addKnob (*this, compKnobRow, processor.getParameter (HostParameter::compressor), LumidorRM4812AudioProcessor::parameterDefaults[HostParameter::compressor]);
    compKnob_->addListener (this);

    releaseKnob_ = addKnob (*this, releaseKnobRow, processor.getParameter (HostParameter::release), LumidorRM4812AudioProcessor::parameterDefaults[HostParameter::release]);
    releaseKnob_->addListener (this);

    levelKnob_ = addKnob (*this, levelKnobRow, processor.getParameter (HostParameter::level), LumidorRM4812AudioProcessor::parameterDefaults[HostParameter::level]);
    levelKnob_->addListener (this);

    aboutContainer_ = std::make_unique<TalvorSplashScreen> (childLayout[aboutContainerRow].name);
    addChildComponent (*aboutContainer_);
    aboutContainer_->setBounds (childLayout[aboutContainerRow].bounds());

    type1ShortcutButton_ = addImageChild<Talvor2StateKickButton> (*this, type1ShortcutButtonRow);
    type1ShortcutButton_->addListener (this);

    type2ShortcutButton_ = addImageChild<Talvor2StateKickButton> (*this, type2ShortcutButtonRow);
    type2ShortcutButton_->addListener (this);

    type3ShortcutButton_ = addImageChild<Talvor2StateKickButton> (*this, type3ShortcutButtonRow);
    type3ShortcutButton_->addListener (this);

    // The dialogs are the editor's own children, shown over the whole window;
    // they do not hand a modal state back to the editor when they close.
    savePresetBrowser_ = std::make_unique<TalvorPresetBrowser> (childLayout[savePresetBrowserRow].name, "Save", userPresetFolder, "*.trmp", TalvorFileBrowser::saveFileMode, TalvorFileBrowser::saveAsHeader, TalvorAlertComponent::saveButtonImage, TalvorAlertComponent::cancelButtonImage, TalvorAlertComponent::newFolderButtonImage, &processor, presetMenu_.get());
    addChildComponent (*savePresetBrowser_);
    savePresetBrowser_->needChangeParentModal (false);
    savePresetBrowser_->setBounds (childLayout[savePresetBrowserRow].bounds());

    overwritePresetComponent_ = std::make_unique<TalvorOverwriteComponent> (childLayout[overwritePresetComponentRow].name, &processor, presetMenu_.get());
    addChildComponent (*overwritePresetComponent_);
    overwritePresetComponent_->needChangeParentModal (false);
    overwritePresetComponent_->onSaveFailure = [this] (const juce::String& message)
    {
        alert_->setTitle (message);
        alert_->show (1, alertIcon);
    };
    overwritePresetComponent_->setBounds (childLayout[overwritePresetComponentRow].bounds());

    alert_ = std::make_unique<TalvorAlertComponent> (childLayout[alertRow].name, alertIcon, TalvorAlertComponent::okButtonImage, TalvorAlertComponent::cancelButtonImage);
    addChildComponent (*alert_);
    alert_->needChangeParentModal (false);
    alert_->setBounds (childLayout[alertRow].bounds());

    // The first tick shows everything the processor holds, the A/B channel
    // and the preset label included, and starts a preset refresh cycle.
    processor.parametersChanged = true;
    processor.channelChanged = true;
    processor.presetChanged = true;
    refreshPending = true;
    refreshCount = 0;
    startTimer (refreshIntervalMs);
}

LumidorRM4812AudioProcessorEditor::~LumidorRM4812AudioProcessorEditor()
{
    stopTimer();

    // A window closed while a knob is held ends no drag: the host would be
    // left with a gesture that never ends (stuck in touch, say).
    for (int i = 0; i < LumidorRM4812AudioProcessor::numParameters; ++i)
        if (gestureOpen[(size_t) i])
            getProcessor().endParameterChangeGesture (i);

    // The two dialogs that point at the preset menu go before it; the menu
    // itself goes with the members, after them.
    fileButton_.reset();
    presetDecButton_.reset();
    presetIncButton_.reset();
    abButton_.reset();
    abCopyButton_.reset();
    bypassButton_.reset();
    typeKnob_.reset();
    linkOnButton_.reset();
    compKnob_.reset();
    releaseKnob_.reset();
    levelKnob_.reset();
    type1ShortcutButton_.reset();
    type2ShortcutButton_.reset();
    type3ShortcutButton_.reset();
    aboutShowButton_.reset();
    aboutContainer_.reset();
    savePresetBrowser_.reset();
    overwritePresetComponent_.reset();
    alert_.reset();

    // The look-and-feel member outlives every child but must not be in use
    // when it goes.
    setLookAndFeel (nullptr);
}

//==============================================================================
void LumidorRM4812AudioProcessorEditor::paint (juce::Graphics& g)
{
    g.drawImage (backgroundImage, 0, 0, backgroundImage.getWidth(), backgroundImage.getHeight(), 0, 0, backgroundImage.getWidth(), backgroundImage.getHeight(), false);
}

//==============================================================================
void LumidorRM4812AudioProcessorEditor::timerCallback()
{
    auto& processor = getProcessor();

    // Each flag is cleared before what it announces is read, so a change that
    // lands during the tick sets it again and is shown on the next one.
    if (processor.parametersChanged.exchange (false))
    {
        bypassButton_->setToggleState (processor.getParameter (HostParameter::onBypass) > 0.0f, juce::dontSendNotification);

        juce::Slider* const sliders[] = {typeKnob_.get(), compKnob_.get(), releaseKnob_.get(), levelKnob_.get()};

        for (auto* slider : sliders)
            if (slider != sliderBeingDragged)
                slider->setValue ((double) processor.getParameter (parameterIndexOf (slider)), juce::dontSendNotification);

        linkOnButton_->setToggleState (processor.getParameter (HostParameter::linkOn) > 0.0f, juce::dontSendNotification);

        if (processor.channelChanged.exchange (false))
        {
            const int program = processor.currentProgram.load();
            abButton_->setToggleState (processor.programs[program].activeChannel.load() != 0, juce::dontSendNotification);
            showCopyImageForChannel (abButton_->getToggleState());
        }

        // A parameter change that is not part of a preset change means the
        // settings no longer match the preset's file.
        if (processor.presetChanged.exchange (false))
        {
            refreshPending = true;
            refreshCount = 0;
        }
        else
        {
            presetMenu_->setPresetHasChanged();
        }
    }

    // After a preset change the label is re-shown and compared on three
    // ticks: files written or settings applied shortly after the change are
    // still caught.
    if (refreshPending && refreshCount < presetRefreshTicks)
    {
        presetMenu_->setSelectedFilePath (getActivePresetPath());
        presetMenu_->compareAndMarkPreset (&processor);
        ++refreshCount;
    }
}

//==============================================================================
void LumidorRM4812AudioProcessorEditor::buttonClicked (juce::Button* button)
{
    auto& processor = getProcessor();

    if (button == fileButton_.get())
    {
        juce::PopupMenu menu;
        menu.addItem (savePresetItem, "Save Preset");
        menu.addItem (savePresetAsItem, "Save Preset As...");
        menu.addSeparator();
        menu.addItem (userManualItem, "User Manual");
        menu.addSeparator();
        menu.addItem (websiteItem, "Talvor Website");

        // Modal loops are off in the plug-in: the menu answers later, by which
        // time the window may have been closed.
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (fileButton_.get()),
                            [safeThis = juce::Component::SafePointer<LumidorRM4812AudioProcessorEditor> (this)] (int result)
                            {
                                if (auto* editor = safeThis.getComponent())
                                {
                                    editor->fileMenuResult (result);

                                    // Without a compositor the menu's picture can stay on
                                    // screen when the chosen entry shows nothing new.
                                    if (auto* window = editor->getTopLevelComponent())
                                        window->repaint();
                                }
                            });
    }
    else if (button == presetDecButton_.get() || button == presetIncButton_.get())
    {
        // A file that cannot be read is reported once and stepped over, so
        // the buttons never stick at it (the previous preset would stay
        // active, and the next step would land on the same file again).
        const int numFiles = presetMenu_->getNumOfFiles();

        for (int attempt = 0; attempt < juce::jmax (1, numFiles); ++attempt)
        {
            if (button == presetDecButton_.get())
                presetMenu_->previousResult();
            else
                presetMenu_->nextResult();

            if (loadPreset (presetMenu_->getSelectedFilePath(), attempt == 0))
                break;
        }
    }
    else if (button == abButton_.get())
    {
        const bool channelB = abButton_->getToggleState();
        const int program = processor.currentProgram.load();

        // One switch for the channel and the values that play, which also
        // tells the host of them.
        changeAsGesture (0, LumidorRM4812AudioProcessor::numParameters - 1, [&]
                         { processor.setActiveChannel (channelB ? 1 : 0); });
        presetMenu_->setSelectedFilePath (processor.getPresetPath (program, channelB ? 1 : 0));
        showCopyImageForChannel (channelB);

        processor.presetChanged = true;
        processor.parametersChanged = true;
        processor.updateHostDisplay();
    }
    else if (button == abCopyButton_.get())
    {
        const int program = processor.currentProgram.load();
        const int from = abButton_->getToggleState() ? 1 : 0;
        auto& values = processor.programs[program].values;

        for (int i = 0; i < LumidorRM4812AudioProcessor::numParameters; ++i)
            values[1 - from][i] = values[from][i].load();
    }
    else if (button == bypassButton_.get())
    {
        changeAsGesture (HostParameter::onBypass, HostParameter::onBypass, [&]
                         { processor.setParameterNotifyingHost (HostParameter::onBypass, bypassButton_->getToggleState() ? 1.0f : 0.0f); });
    }
    else if (button == linkOnButton_.get())
    {
        changeAsGesture (HostParameter::linkOn, HostParameter::linkOn, [&]
                         { processor.setParameterNotifyingHost (HostParameter::linkOn, linkOnButton_->getToggleState() ? 1.0f : 0.0f); });
    }
    else if (button == type1ShortcutButton_.get())
    {
        changeAsGesture (HostParameter::compressorType, HostParameter::compressorType, [&]
                         { processor.setParameterNotifyingHost (HostParameter::compressorType, 0.0f); });
    }
    else if (button == type2ShortcutButton_.get())
    {
        changeAsGesture (HostParameter::compressorType, HostParameter::compressorType, [&]
                         { processor.setParameterNotifyingHost (HostParameter::compressorType, 0.5f); });
    }
    else if (button == type3ShortcutButton_.get())
    {
        changeAsGesture (HostParameter::compressorType, HostParameter::compressorType, [&]
                         { processor.setParameterNotifyingHost (HostParameter::compressorType, 1.0f); });
    }
    else if (button == aboutShowButton_.get())
    {
        juce::String version = juce::String (JucePlugin_VersionString) + " (64bit)";
        aboutContainer_->setVersion (version);
        aboutContainer_->show();
    }
}

int LumidorRM4812AudioProcessorEditor::parameterIndexOf (const juce::Slider* slider) const
{
    if (slider == typeKnob_.get())
        return HostParameter::compressorType;
    if (slider == compKnob_.get())
        return HostParameter::compressor;
    if (slider == releaseKnob_.get())
        return HostParameter::release;
    if (slider == levelKnob_.get())
        return HostParameter::level;
    return -1;
}

void LumidorRM4812AudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    const int index = parameterIndexOf (slider);

    if (index >= 0)
        getProcessor().setParameterNotifyingHost (index, (float) slider->getValue());
}

void LumidorRM4812AudioProcessorEditor::sliderDragStarted (juce::Slider* slider)
{
    const int index = parameterIndexOf (slider);

    if (index < 0)
        return;

    sliderBeingDragged = slider;

    // A second drag of the same parameter (another touch) is still one gesture.
    if (! gestureOpen[(size_t) index])
    {
        gestureOpen[(size_t) index] = true;
        getProcessor().beginParameterChangeGesture (index);
    }
}

void LumidorRM4812AudioProcessorEditor::sliderDragEnded (juce::Slider* slider)
{
    const int index = parameterIndexOf (slider);

    if (index < 0)
        return;

    if (sliderBeingDragged == slider)
        sliderBeingDragged = nullptr;

    auto& processor = getProcessor();

    if (gestureOpen[(size_t) index])
    {
        gestureOpen[(size_t) index] = false;
        processor.endParameterChangeGesture (index);
    }

    // The timer left the controls alone during the drag: the next tick shows
    // what the processor holds now.
    processor.parametersChanged = true;
}

void LumidorRM4812AudioProcessorEditor::changeAsGesture (int first, int last, const std::function<void()>& change)
{
    auto& processor = getProcessor();

    for (int i = first; i <= last; ++i)
        processor.beginParameterChangeGesture (i);

    change();

    for (int i = first; i <= last; ++i)
        processor.endParameterChangeGesture (i);
}

void LumidorRM4812AudioProcessorEditor::labelTextChanged (juce::Label* label)
{
    if (label != presetMenu_.get())
        return;

    loadPreset (presetMenu_->getSelectedFilePath());
}

//==============================================================================
void LumidorRM4812AudioProcessorEditor::fileMenuResult (int result)
{
    const auto presetFolder = LumidorRM4812AudioProcessor::getUserPresetFolder();

    switch (result)
    {
        case savePresetItem:
        {
            // Only a file inside the preset folder is overwritten in place; a
            // path from a host project or a hand-edited preset that leads
            // elsewhere is saved through the browser instead.
            const auto file = presetFolder.getChildFile (getActivePresetPath());

            if (file.existsAsFile() && PathContainment::isInside (file, presetFolder))
            {
                if (const auto blocked = TalvorOverwriteComponent::checkCanOverwrite (file); blocked.failed())
                {
                    alert_->setTitle (TalvorOverwriteComponent::failedSaveMessage (file, blocked));
                    alert_->show (1, alertIcon);
                    break;
                }

                const auto fullPath = file.getFullPathName();
                const int belowFolder = fullPath.length() - presetFolder.getFullPathName().length() - 1;

                overwritePresetComponent_->presetFile = file;
                overwritePresetComponent_->setTitle ("Are you sure you want to overwrite this preset?\n\n\""
                                                     + fullPath.getLastCharacters (juce::jmax (0, belowFolder)) + "\"");
                overwritePresetComponent_->show (2, alertIcon);
            }
            else
            {
                createPresetFolder();
                savePresetBrowser_->show();
            }
            break;
        }

        case savePresetAsItem:
            createPresetFolder();
            savePresetBrowser_->show();
            break;

        case userManualItem:
        {
            const auto manual = getUserManualFile();

            if (RegularFile::exists (manual))
            {
                ExternalLauncher::current().openDocument (manual);
            }
            else
            {
                alert_->setTitle ("User manual on: \"" + manual.getFullPathName() + "\" is not available.");
                alert_->show (1, missingManualIcon);
            }
            break;
        }

        case websiteItem:
            ExternalLauncher::current().openWebPage (juce::URL (websiteAddress));
            break;

        default:
            break;
    }
}

void LumidorRM4812AudioProcessorEditor::createPresetFolder()
{
    const auto folder = LumidorRM4812AudioProcessor::getUserPresetFolder();

    if (! folder.isDirectory())
        folder.createDirectory();
}

juce::File LumidorRM4812AudioProcessorEditor::getUserManualFile()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory)
        .getChildFile ("Audio Music Apps")
        .getChildFile ("Talvor/User Manuals")
        .getChildFile ("LumidorRM4812 Manual.pdf");
}

//==============================================================================
LumidorRM4812AudioProcessor& LumidorRM4812AudioProcessorEditor::getProcessor() const noexcept
{
    return static_cast<LumidorRM4812AudioProcessor&> (processor);
}

bool LumidorRM4812AudioProcessorEditor::loadPreset (const juce::String& path, bool reportFailure)
{
    auto& processor = getProcessor();
    const auto previousPath = getActivePresetPath();
    setActivePresetPath (path);

    // A preset's values reach the host as the user's change, like a knob's.
    int result = PatchXml::notAPreset;
    changeAsGesture (0, LumidorRM4812AudioProcessor::numParameters - 1, [&]
                     { result = presetMenu_->readPreset (&processor, path); });
    bool loaded = true;

    if (result == PatchXml::newerPresetLoaded)
    {
        // The address goes on a line of its own, so it is never broken.
        alert_->setTitle ("\"" + path + "\"\nwas made using a newer version of " + processor.getName()
                          + ".\nTo use this preset correctly, please install the newest version from:\n" + downloadAddress);
        alert_->show (1, alertIcon);
    }
    else if ((result == PatchXml::notAPreset || result == PatchXml::otherProduct)
             && presetMenu_->getPresetFile (path).existsAsFile())
    {
        // Nothing was loaded: the previous preset stays active, and the label,
        // refreshed from the active path below, shows it again. A path whose
        // file is missing is still taken silently, as a host project may name
        // a preset this machine does not have.
        setActivePresetPath (previousPath);

        if (reportFailure)
        {
            alert_->setTitle ("\"" + path + "\"\ncould not be loaded: "
                              + (result == PatchXml::otherProduct ? "it is not a preset of " + processor.getName() + "."
                                                                  : juce::String ("the file is damaged or is not a preset file.")));
            alert_->show (1, alertIcon);
        }

        loaded = false;
    }

    processor.presetChanged = true;
    processor.parametersChanged = true;
    processor.updateHostDisplay();
    return loaded;
}

void LumidorRM4812AudioProcessorEditor::showCopyImageForChannel (bool channelB)
{
    abCopyButton_->setImage (channelB ? decodeUpper (Upper::btoa_png, Upper::btoa_pngSize)
                                      : decodeUpper (Upper::atob_png, Upper::atob_pngSize));
}

juce::String LumidorRM4812AudioProcessorEditor::getActivePresetPath() const
{
    auto& processor = getProcessor();
    const int program = processor.currentProgram.load();
    return processor.getPresetPath (program, processor.programs[program].activeChannel.load());
}

void LumidorRM4812AudioProcessorEditor::setActivePresetPath (const juce::String& path)
{
    auto& processor = getProcessor();
    const int program = processor.currentProgram.load();
    processor.setPresetPath (program, processor.programs[program].activeChannel.load(), path);
}

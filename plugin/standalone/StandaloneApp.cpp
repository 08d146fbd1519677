/*
 * Runs the plug-in as a standalone application, with a check of the settings file before the
 * framework reads it. The constructor hands the default settings path to
 * StandaloneSettingsFile::prepare and, depending on the outcome, points the storage options at a
 * fresh temporary folder before setStorageParameters. The window and its plug-in holder then use
 * appProperties' user settings. At shutdown, settings are saved, and any temporary folder is
 * closed and removed.
 */
#include "plugin/standalone/StandaloneApp.h"

#include "plugin/StandaloneSettingsFile.h"

#include <iostream>

StandaloneApp::StandaloneApp()
{
    // The same options later go to setStorageParameters, so the file checked here is exactly the
    // one the framework would open.
    auto options = settingsOptions();
    const auto settingsFile = options.getDefaultFile();
    const auto result = StandaloneSettingsFile::prepare (settingsFile);

    if (result.outcome == StandaloneSettingsFile::Outcome::movedAside)
    {
        std::cerr << getApplicationName() << ": the settings file " << settingsFile.getFullPathName()
                  << " could not be read and was moved to " << result.movedTo.getFullPathName()
                  << "; starting with default settings." << std::endl;
    }
    else if (result.outcome == StandaloneSettingsFile::Outcome::unusable)
    {
        // The framework must not read it: this run keeps its settings in a
        // folder of its own, and the damaged file stays where it is.
        options.folderName = makeOwnSettingsFolder().getFullPathName();
        std::cerr << getApplicationName() << ": the settings file " << settingsFile.getFullPathName()
                  << " could not be read nor moved aside; this run starts with default settings and does not keep them."
                  << std::endl;
    }
    else if (result.outcome == StandaloneSettingsFile::Outcome::unwritable)
    {
        // Readable, but not in the form the framework reads safely, and it
        // cannot be written back: the file stays as it is, and this run reads
        // that form from a folder of its own (where even that copy cannot be
        // written, it starts with default settings).
        const auto folder = makeOwnSettingsFolder();
        options.folderName = folder.getFullPathName();
        // folderName was changed just above, so getDefaultFile now names a file inside the private
        // folder. The settings are copied there in canonical form; the original file is never
        // touched.
        const bool copied = SafeFileWriter::write (options.getDefaultFile(), result.canonical.toRawUTF8(), result.canonical.getNumBytesAsUTF8())
                            == SafeFileWriter::Outcome::written;

        std::cerr << getApplicationName() << ": the settings file " << settingsFile.getFullPathName()
                  << " could not be rewritten (" << describe (result.writeFailure) << ") and is kept as it was; this run "
                  << (copied ? "uses its settings" : "starts with default settings") << " and does not keep changes to them."
                  << std::endl;
    }

    // This runs only after every outcome is handled, so the framework opens either the checked
    // file or the private folder's copy.
    appProperties.setStorageParameters (options);
}

juce::File StandaloneApp::makeOwnSettingsFolder()
{
    // createTempFile gives an unused name, which becomes a folder. Keeping it in the member marks
    // this run as using its own folder, which shutdown checks.
    ownSettingsFolder = juce::File::createTempFile ("settings");
    ownSettingsFolder.createDirectory();
    return ownSettingsFolder;
}

const char* StandaloneApp::describe (SafeFileWriter::Outcome outcome)
{
    using Outcome = SafeFileWriter::Outcome;

    // The constructor passes only result.writeFailure here. Written, unnamed and unknown outcomes
    // share the generic wording.
    switch (outcome)
    {
        case Outcome::noSpace:
            return "the disk is full";
        case Outcome::readOnlyDisk:
            return "the disk is read-only";
        case Outcome::readOnlyFolder:
        case Outcome::noPermission:
            return "its folder may not be written";
        case Outcome::readOnlyFile:
            return "the file is read-only";
        case Outcome::nameTooLong:
        case Outcome::notAFile:
        case Outcome::failed:
        case Outcome::written:
        default:
            return "a write error";
    }
}

// The framework's standalone app keeps its settings in ~/.config/<name>.settings.
juce::PropertiesFile::Options StandaloneApp::settingsOptions()
{
    // The Linux/BSD folder keeps the path named above; other platforms leave folderName empty.
    juce::PropertiesFile::Options options;
    options.applicationName = getApplicationName();
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
#else
    options.folderName = "";
#endif
    return options;
}

// JucePlugin_Name is read as UTF-8, so a name with non-ASCII characters comes through unchanged.
const juce::String StandaloneApp::getApplicationName() { return juce::CharPointer_UTF8 (JucePlugin_Name); }

const juce::String StandaloneApp::getApplicationVersion() { return JucePlugin_VersionString; }

juce::StandaloneFilterWindow* StandaloneApp::createWindow()
{
#ifdef JucePlugin_PreferredChannelConfigurations
    // The list of channel configurations exists only when the macro is defined; otherwise the
    // window gets an empty list.
    juce::StandalonePluginHolder::PluginInOuts channels[] = {JucePlugin_PreferredChannelConfigurations};
#endif

    // Passing appProperties.getUserSettings() ties the window's stored state to the file chosen in
    // the constructor.
    return new juce::StandaloneFilterWindow (getApplicationName(),
                                             juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                             appProperties.getUserSettings(),
                                             false,
                                             {},
                                             nullptr
#ifdef JucePlugin_PreferredChannelConfigurations
                                             ,
                                             juce::Array<juce::StandalonePluginHolder::PluginInOuts> (channels, juce::numElementsInArray (channels))
#else
                                             ,
                                             {}
#endif
    );
}

void StandaloneApp::initialise (const juce::String&)
{
    mainWindow.reset (createWindow());

#if JUCE_STANDALONE_FILTER_WINDOW_USE_KIOSK_MODE
    juce::Desktop::getInstance().setKioskModeComponent (mainWindow.get(), false);
#endif

    mainWindow->setVisible (true);
}

void StandaloneApp::shutdown()
{
    // The window is destroyed before saving, so anything it stores while closing is included in
    // saveIfNeeded.
    mainWindow = nullptr;
    appProperties.saveIfNeeded();

    // Only the unusable and unwritable outcomes create this folder. Files are closed first, so
    // nothing is written into the folder after it is deleted.
    if (ownSettingsFolder != juce::File())
    {
        appProperties.closeFiles();
        ownSettingsFolder.deleteRecursively();
    }
}

void StandaloneApp::systemRequestedQuit()
{
    // The plug-in state is stored before any dialogs are cancelled or the app quits.
    if (mainWindow != nullptr)
        mainWindow->pluginHolder->savePluginState();

    // When modal components were open, quitting is retried 100 ms later through the app instance,
    // giving them time to close. Otherwise the app quits at once.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (100, []
                                     {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit(); });
    }
    else
    {
        quit();
    }
}

juce::JUCEApplicationBase* juce_CreateApplication();
// The framework calls this to create the single application object.
juce::JUCEApplicationBase* juce_CreateApplication() { return new StandaloneApp(); }

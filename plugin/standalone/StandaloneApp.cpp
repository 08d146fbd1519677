#include "plugin/standalone/StandaloneApp.h"

#include "plugin/StandaloneSettingsFile.h"

#include <iostream>

StandaloneApp::StandaloneApp()
{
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
        const auto folder = juce::File::createTempFile ("settings");
        folder.createDirectory();
        options.folderName = folder.getFullPathName();
        std::cerr << getApplicationName() << ": the settings file " << settingsFile.getFullPathName()
                  << " could not be read nor moved aside; this run starts with default settings and does not keep them."
                  << std::endl;
    }

    appProperties.setStorageParameters (options);
}

// The framework's standalone app keeps its settings in ~/.config/<name>.settings.
juce::PropertiesFile::Options StandaloneApp::settingsOptions()
{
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

const juce::String StandaloneApp::getApplicationName() { return juce::CharPointer_UTF8 (JucePlugin_Name); }

const juce::String StandaloneApp::getApplicationVersion() { return JucePlugin_VersionString; }

juce::StandaloneFilterWindow* StandaloneApp::createWindow()
{
#ifdef JucePlugin_PreferredChannelConfigurations
    juce::StandalonePluginHolder::PluginInOuts channels[] = {JucePlugin_PreferredChannelConfigurations};
#endif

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
    mainWindow = nullptr;
    appProperties.saveIfNeeded();
}

void StandaloneApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->pluginHolder->savePluginState();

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
juce::JUCEApplicationBase* juce_CreateApplication() { return new StandaloneApp(); }

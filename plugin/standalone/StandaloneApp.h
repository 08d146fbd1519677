#pragma once

#include "plugin/SafeFileWriter.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

/** The standalone app: the framework's own standalone application, except
    that the settings file is checked (StandaloneSettingsFile) before the
    framework reads it, so that no file can keep the app from starting, and
    that a settings file it may not use or rewrite is left as it is. */
class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp();

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;

    juce::PropertiesFile::Options settingsOptions();
    juce::StandaloneFilterWindow* createWindow();

    /** A fresh folder for the settings of a run that may not use the
        settings file's own folder; removed at exit. */
    juce::File makeOwnSettingsFolder();
    static const char* describe (SafeFileWriter::Outcome outcome);

    juce::File ownSettingsFolder;
};

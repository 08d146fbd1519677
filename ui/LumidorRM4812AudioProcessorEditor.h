#pragma once

#include "plugin/LumidorRM4812AudioProcessor.h"
#include "ui/components/Talvor2StateButton.h"
#include "ui/components/Talvor2StateKickButton.h"
#include "ui/components/Talvor4StateButton3PDT.h"
#include "ui/components/TalvorAlertComponent.h"
#include "ui/components/TalvorKnob.h"
#include "ui/components/TalvorOverwriteComponent.h"
#include "ui/components/TalvorPresetBrowser.h"
#include "ui/components/TalvorPresetMenu.h"
#include "ui/components/TalvorSplashScreen.h"
#include "ui/components/TalvorVerticalSwitch2.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

/** The plug-in's window: the background picture with twenty children at fixed
    places (controls, the preset label, click areas over printed labels, and the
    about panel and dialogs that lie hidden over everything until shown).

    The editor keeps no parameter values of its own: it sends what the user does
    to the processor and learns of every other change by polling the
    processor's three refresh flags every 50 ms. */
class LumidorRM4812AudioProcessorEditor : public juce::AudioProcessorEditor,
                                          public juce::Timer,
                                          public juce::Button::Listener,
                                          public juce::Slider::Listener,
                                          public juce::Label::Listener
{
public:
    /** The maker's site (file menu) and the page that offers the newest
        version (named in the message about presets from a newer version). */
    static constexpr const char* websiteAddress = JucePlugin_ManufacturerWebsite;
    static constexpr const char* downloadAddress = JucePlugin_ManufacturerWebsite "/downloads/lumidor-rm4812";

    static constexpr int refreshIntervalMs = 50;
    /** Ticks on which the preset label is re-shown and compared after a preset change. */
    static constexpr int presetRefreshTicks = 3;

    /** File menu entries. */
    enum FileMenuItem
    {
        savePresetItem = 1,
        savePresetAsItem = 2,
        userManualItem = 3,
        websiteItem = 4
    };

    explicit LumidorRM4812AudioProcessorEditor (LumidorRM4812AudioProcessor* owner);
    ~LumidorRM4812AudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;

    void timerCallback() override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    /** A knob's or the type switch's drag (also a wheel step or a
        double-click) is one gesture for the host, from here... */
    void sliderDragStarted (juce::Slider* slider) override;
    /** ...to here. */
    void sliderDragEnded (juce::Slider* slider) override;
    void labelTextChanged (juce::Label* label) override;

    /** Carries out the file menu entry with that id; any other id does nothing. */
    void fileMenuResult (int result);

    /** Creates the user preset folder when it is not there. */
    void createPresetFolder();

    /** Where the user manual is looked for. */
    static juce::File getUserManualFile();

private:
    LumidorRM4812AudioProcessor& getProcessor() const noexcept;
    /** Makes path the active preset path and loads its file. A file that
        cannot be read is reported (unless reportFailure is off), the previous
        path stays active, and the result is false. */
    bool loadPreset (const juce::String& path, bool reportFailure = true);
    void showCopyImageForChannel (bool channelB);
    /** The host parameter that a knob or the type switch drives, or -1. */
    int parameterIndexOf (const juce::Slider* slider) const;
    /** Makes the changes of the host parameters first..last that `change`
        reports one gesture each (begin, the values, end), so that a host's
        touch and latch automation take them as the user's. */
    void changeAsGesture (int first, int last, const std::function<void()>& change);

    juce::String getActivePresetPath() const;
    void setActivePresetPath (const juce::String& path);

    juce::LookAndFeel_V3 lookAndFeel;
    juce::Image backgroundImage;
    bool refreshPending = false;
    /** The knob or switch that the user is dragging: the timer leaves it alone,
        so that values played back meanwhile do not pull it from the mouse. */
    const juce::Slider* sliderBeingDragged = nullptr;
    juce::int32 refreshCount = 0;
    /** The parameters whose drag gesture the host has been told of and not
        yet of its end; the destructor ends them. */
    std::array<bool, LumidorRM4812AudioProcessor::numParameters> gestureOpen{};

    std::unique_ptr<Talvor2StateKickButton> fileButton_;
    std::unique_ptr<Talvor2StateKickButton> presetDecButton_;
    std::unique_ptr<Talvor2StateKickButton> presetIncButton_;
    std::unique_ptr<TalvorPresetMenu> presetMenu_;
    std::unique_ptr<Talvor2StateButton> abButton_;
    std::unique_ptr<Talvor2StateKickButton> abCopyButton_;
    std::unique_ptr<Talvor4StateButton3PDT> bypassButton_;
    std::unique_ptr<TalvorVerticalSwitch2> typeKnob_;
    std::unique_ptr<Talvor2StateButton> linkOnButton_;
    std::unique_ptr<TalvorKnob> compKnob_;
    std::unique_ptr<TalvorKnob> releaseKnob_;
    std::unique_ptr<TalvorKnob> levelKnob_;
    std::unique_ptr<Talvor2StateKickButton> type1ShortcutButton_;
    std::unique_ptr<Talvor2StateKickButton> type2ShortcutButton_;
    std::unique_ptr<Talvor2StateKickButton> type3ShortcutButton_;
    std::unique_ptr<TalvorPresetBrowser> savePresetBrowser_;
    std::unique_ptr<TalvorOverwriteComponent> overwritePresetComponent_;
    std::unique_ptr<TalvorAlertComponent> alert_;
    std::unique_ptr<Talvor2StateKickButton> aboutShowButton_;
    std::unique_ptr<TalvorSplashScreen> aboutContainer_;

    juce::TooltipWindow tooltipWindow{nullptr, 700};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumidorRM4812AudioProcessorEditor)
};

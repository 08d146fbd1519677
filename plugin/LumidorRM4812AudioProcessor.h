#pragma once

#include "ParameterNames.h"
#include "ProgramSlot.h"
#include "dsp/BossCompressor.h"
#include "dsp/DODCompressor.h"
#include "dsp/OS2Compressor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <mutex>

/** The plug-in: six host parameters, twelve programs of two A/B channels, the
    three compressor models and the patch XML that serves as host state. */
class LumidorRM4812AudioProcessor : public juce::AudioProcessor,
                                    public juce::Timer
{
public:
    static constexpr int numParameters = HostParameter::count;
    static constexpr int numPrograms = 12;

    LumidorRM4812AudioProcessor();
    ~LumidorRM4812AudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    bool silenceInProducesSilenceOut() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    int getNumParameters() override { return numParameters; }
    const juce::String getParameterName (int index) override;
    /** Stable text IDs (the names): formats that key parameters by ID, such as
        LV2's parameter URIs, cannot tell bare index numbers apart. */
    juce::String getParameterID (int index) override;
    float getParameter (int index) override;
    const juce::String getParameterText (int index) override;
    /** The text that a parameter shows for any value, not only its current
        one (hosts list a switch's steps by asking each step's text). Empty for
        an index that names no parameter. */
    static juce::String getParameterTextForValue (int index, float value);
    float getParameterDefaultValue (int index) override;
    /** Stores the value in the current program's active channel and in
        `liveValues`, as the value it is kept as (see keptValue); when that
        differs from what was set, the host is told of the kept value from the
        message thread. Lock-free: it may run on the audio thread, also while a
        program or channel switch runs on another thread. */
    void setParameter (int index, float value) override;
    /** The value a parameter keeps when `value` is set while it holds
        `current`, so that what plays, what the host shows and what is saved
        agree. Switches keep the value they act as: "onBypass" and "linkOn" 1
        above 0, else 0; "compressorType" 0.5 x the model index it selects (0,
        0.5 or 1; NaN keeps `current`). The continuous parameters are held to
        0..1, and NaN or Inf leaves them at `current`. */
    static float keptValue (int index, float value, float current) noexcept;
    /** The two on/off switches and the model choice are stepped (two and
        three steps), so hosts offer only the values that the patch XML keeps;
        the other three are continuous. */
    int getParameterNumSteps (int index) override;
    bool isParameterDiscrete (int index) const override;

    int getNumPrograms() override { return numPrograms; }
    int getCurrentProgram() override { return currentProgram.load(); }
    void setCurrentProgram (int index) override;
    /** Makes `channel` (0 A, 1 B) the current program's active channel: its
        values play, and the host is told of them. */
    void setActiveChannel (int channel);
    /** Makes `program` current with `channel` active, as one switch. */
    void selectProgram (int program, int channel);
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;
    /** setStateInformation that says whether the data was a host state of this
        plug-in and was read; anything else (another format's state, damaged
        data) changes nothing and gives false. */
    bool restoreState (const void* data, int sizeInBytes);

    const juce::String getInputChannelName (int index) const override { return juce::String (index + 1); }
    const juce::String getOutputChannelName (int index) const override { return juce::String (index + 1); }
    bool isInputChannelStereoPair (int) const override { return true; }
    bool isOutputChannelStereoPair (int) const override { return true; }

    void timerCallback() override;

    //==============================================================================
    void initDefaultPreset();
    void forceCalcParams();

    // Patch XML. A tree handed to a reader passes with its ownership; a tree
    // returned by a writer belongs to the caller.
    std::unique_ptr<juce::XmlElement> writePreset (bool isPresetFile);
    std::unique_ptr<juce::XmlElement> writeCurrentProgram();
    int readPreset (std::unique_ptr<juce::XmlElement> tree, bool isPresetFile);
    bool readCurrentProgram (std::unique_ptr<juce::XmlElement> tree);
    void readPresetElement (juce::XmlElement* first);
    void storePresetElement (juce::XmlElement* first, int program, int channel);
    bool comparePreset (std::unique_ptr<juce::XmlElement> tree);

    //==============================================================================
    // Audio path

    /** On/off ramp and model-switch crossfade length, in samples, for a host rate. */
    static int rampLengthForRate (double sampleRate) noexcept;

    /** Model index (0 VCA, 1 FET, 2 Opto) for a "compressorType" value. Values
        outside 0..1 select the nearest model; NaN selects `fallback`. */
    static int modelIndexForType (float value, int fallback) noexcept;

    /** Lets tests drive the audio path with stand-in models (nullptr restores the
        built-in one). Call before prepareToPlay; the processor does not own them. */
    void replaceModels (ModuleModel* vca, ModuleModel* fet, ModuleModel* opto) noexcept;

    static constexpr int minWorkBufferSize = 16384;

    /** The longest block that the plug-in allocates for: prepareToPlay with a
        larger block size prepares this many samples (longer blocks are
        processed in slices). The format wrappers read it through
        getPluginMaximumBlockSize: the VST3 one refuses a host's maximum block
        size beyond it, the LV2 one prepares no more than it and processes
        longer runs in slices, rather than let a nonsense value (2^31 - 1) take
        all memory. A million samples is about 20 s at 48 kHz, far beyond what
        hosts use even offline. */
    static constexpr int maxBlockSize = 1 << 20;
    /** How long a type value must hold before the model switches: counted
        in audio samples at the current rate, not in wall-clock time. */
    static constexpr int typeChangeDelayMs = 50;
    static int debounceLengthForRate (double sampleRate) noexcept;

    //==============================================================================
    /** The preset folder below the user's Music folder. */
    static juce::File getUserPresetFolder();

    /** Preset paths are strings shared between the message thread and the
        host's state calls, so they are read and written under a lock (never
        taken on the audio thread). Out-of-range indices read "" and write nothing. */
    juce::String getPresetPath (int program, int channel) const;
    void setPresetPath (int program, int channel, const juce::String& path);

    //==============================================================================
    // Shared with the editor, which reads and writes them directly.
    std::atomic<int> currentProgram{0};
    ProgramSlot programs[numPrograms];
    std::atomic<float> liveValues[numParameters]{};

    std::atomic<bool> presetChanged{false};
    std::atomic<bool> parametersChanged{false};
    std::atomic<bool> channelChanged{false};

    static constexpr const char* const (&parameterNames)[numParameters] = HostParameter::names;
    static constexpr const float (&parameterDefaults)[numParameters] = HostParameter::defaults;
    /** Host-visible steps per parameter; 0 for a continuous one. */
    static const int parameterSteps[numParameters];

private:
    BossCompressor bossCompressor;
    OS2Compressor os2Compressor;
    DODCompressor dodCompressor;

    juce::CriticalSection presetPathLock;

    //==============================================================================
    // Program and channel switches against parameter changes. A parameter
    // change writes into the selected program's channel and into liveValues;
    // a switch copies the new channel's values into liveValues. Each must
    // appear to happen wholly before or after the other, or what plays would
    // differ from what the window and the state show, and a change could land
    // in a program already left. The setter never waits: while a switch runs
    // it leaves its value for the switch to apply once the switch is done.
    //
    // `switchState`: bit 0 set while a switch runs; bits 8-13, one per
    // parameter, mark a value left in `waitingValues` (only while bit 0 is set).
    static constexpr juce::uint32 switchingBit = 1u;
    static constexpr int waitingShift = 8;

    void writeValue (int index, float value) noexcept;
    void switchTo (int program, int channel);

    std::atomic<juce::uint32> switchState{0};
    std::atomic<int> directWriters{0};
    std::atomic<float> waitingValues[numParameters]{};
    std::mutex switchLock; // between switching threads only; never the audio thread

    // Switch values that were set to something else than they act as: the
    // host still shows what it set, so the timer tells it the acting value.
    std::atomic<juce::uint32> valuesToReport{0};
    void reportChangedSwitchValues();

    std::atomic<bool> prepared{false};

    //==============================================================================
    // Audio path. Everything below is touched only by the audio thread, and by
    // prepareToPlay/releaseResources under the callback lock, except the
    // models' ownership and the flags below that the message thread reads.
    static constexpr int numModels = ModelParameter::numModels;
    static constexpr int pollMs = 10;

    void handOverParameters() noexcept;
    void sendIfChanged (HostParameter::Index hostParameter, float& lastSent) noexcept;
    void followTypeValue() noexcept;
    void noteRenderSpeed (int numSamples) noexcept;
    void countDebounce (int numSamples) noexcept;
    void startRequestedSwitch() noexcept;
    void prepareIncoming (int index) noexcept;
    void sendAllParameters (int index) noexcept;
    bool takeModel (int index) noexcept;
    void releaseUnusedModels() noexcept;
    void prepareModelAhead (int index);
    void processSlice (float* left, float* right, int numSamples) noexcept;
    void runModel (int index, float* left, float* right, const float* dryL, const float* dryR, int numSamples) noexcept;

    ModuleModel* models[numModels]{&bossCompressor, &os2Compressor, &dodCompressor};

    std::unique_ptr<float[]> dryLeft, dryRight, xfadeLeft, xfadeRight;
    int workBufferSize = 0;

    bool isOn = true;
    int rampCounter = 2048;
    int rampLength = 2048;
    float rampIncrement = 0.0f;
    float mix = 1.0f;
    float mixTarget = 1.0f;

    int currentModel = 0;
    int targetModel = 0;
    bool xfadeActive = false;
    float xfadePos = 1.0f;
    float xfadeIncrement = 0.0f;

    float lastCompressor = 0.0f;
    float lastRelease = 0.0f;
    float lastLevel = 0.0f;
    bool lastLink = false;

    // The type change is debounced in samples, so that a switch lands at the
    // same sample however fast the host renders: the type value is read at
    // the start of each block, and the model it names is switched to once it
    // has held for `debounceLength` samples. `selectedModel`: the model the
    // type named at the last look; `requestedModel`: the debounced choice.
    int debounceLength = 2205;
    int selectedModel = 0;
    int requestedModel = 0;
    int samplesSinceTypeChange = 0;
    bool typeSettled = true;

    // The first block after a preparation plays the model of the type value
    // it finds (a host sets its values right before it), without debounce or
    // fade: nothing of the model prepared before has been heard. The message
    // thread leaves the models alone until that block has taken its own.
    std::atomic<bool> awaitingFirstBlock{false};

    // Whether the host renders faster than real time (it says it is offline,
    // or the audio has run ahead of the wall clock). Then the message thread
    // prepares no model, so that every preparation is the audio thread's, at
    // the sample where the switch lands, and a render repeats exactly.
    std::atomic<bool> renderingAhead{false};
    static constexpr double speedWindowMs = 1000.0;
    static constexpr double aheadLimitMs = 250.0;
    double speedWindowStartMs = 0.0;
    double speedWindowAudioMs = 0.0;
    bool previousWindowAhead = false;
    double sampleRateNow = 44100.0;

    //==============================================================================
    // A model switched to is reset and computed (for the VCA model a warm-up
    // of thousands of steps). In real time the message thread does it as soon
    // as the type names another model, so that the block that starts the fade
    // does not carry it; the audio thread prepares the model itself only when
    // it is not ready when the switch is due. Right after a preparation every
    // idle model counts as prepared. A model is called by one thread at a
    // time: the audio thread calls only the models it plays (the current
    // one, and the incoming one during a fade), and takes an idle one into
    // use only when the message thread is not preparing it. `modelOwners`:
    // bit m, the audio thread uses model m; bit 4 + m, the message thread
    // prepares it. `audioModels` is the audio thread's own copy of its bits.
    static constexpr juce::uint32 usedBit (int index) noexcept { return 1u << index; }
    static constexpr juce::uint32 preparingBit (int index) noexcept { return 16u << index; }

    struct ModelSettings
    {
        bool link;
        float compressor, release, level;

        bool operator== (const ModelSettings& other) const noexcept
        {
            return link == other.link && compressor == other.compressor && release == other.release && level == other.level;
        }
    };

    std::atomic<juce::uint32> modelOwners{0};
    juce::uint32 audioModels = 0;

    // Set by the message thread for an idle model it prepared (with the
    // settings it used); the audio thread uses the model as it is when its
    // own settings are the same, and clears the flag when it takes the model.
    std::atomic<bool> preparedAhead[numModels]{};
    ModelSettings preparedWith[numModels]{};

    // The continuous values last sent to the models, for the message thread
    // to tell what the audio thread will send (a NaN keeps the last one).
    std::atomic<float> sentCompressor{0.0f}, sentRelease{0.0f}, sentLevel{0.0f};

    // Between preparation (prepareToPlay, forceCalcParams) and the timer's
    // model preparation; never taken on the audio thread.
    std::recursive_mutex modelPreparationLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumidorRM4812AudioProcessor)
};

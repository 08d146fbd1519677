#include "LumidorRM4812AudioProcessor.h"

#include "ParameterNames.h"
#include "PatchXml.h"
#include "PluginHooks.h"
#include "dsp/RampLength.h"
#include "ui/LumidorRM4812AudioProcessorEditor.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

const int LumidorRM4812AudioProcessor::parameterSteps[numParameters] = {2, 3, 2, 0, 0, 0};

namespace
{
bool isParameterIndex (int index) noexcept
{
    return (unsigned int) index < (unsigned int) LumidorRM4812AudioProcessor::numParameters;
}

bool isProgramIndex (int index) noexcept
{
    return (unsigned int) index < (unsigned int) LumidorRM4812AudioProcessor::numPrograms;
}

int clampChannel (int channel) noexcept
{
    return channel == 1 ? 1 : 0;
}
} // namespace

//==============================================================================
LumidorRM4812AudioProcessor::LumidorRM4812AudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    initDefaultPreset();
}

LumidorRM4812AudioProcessor::~LumidorRM4812AudioProcessor()
{
    stopTimer();
}

const juce::String LumidorRM4812AudioProcessor::getName() const
{
    return JucePlugin_Name;
}

bool LumidorRM4812AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Two configurations, as the formats declare them: stereo in and out, and
    // mono in and out.
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    return in == out && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

//==============================================================================
const juce::String LumidorRM4812AudioProcessor::getParameterName (int index)
{
    return isParameterIndex (index) ? juce::String (parameterNames[index]) : juce::String();
}

juce::String LumidorRM4812AudioProcessor::getParameterID (int index)
{
    return isParameterIndex (index) ? juce::String (parameterNames[index]) : juce::String (index);
}

float LumidorRM4812AudioProcessor::getParameter (int index)
{
    if (! isParameterIndex (index))
        return 0.0f;

    auto& program = programs[currentProgram.load()];
    return program.values[clampChannel (program.activeChannel.load())][index].load();
}

const juce::String LumidorRM4812AudioProcessor::getParameterText (int index)
{
    if (! isParameterIndex (index))
        return {};

    return getParameterTextForValue (index, liveValues[index].load());
}

juce::String LumidorRM4812AudioProcessor::getParameterTextForValue (int index, float value)
{
    switch (index)
    {
        case HostParameter::onBypass:
        case HostParameter::linkOn:
            return value == 0.0f ? "Off" : "On";
        case HostParameter::compressorType:
            return value <= 0.0f ? "VCA" : (value <= 0.5f ? "FET" : "Opto");
        case HostParameter::compressor:
        case HostParameter::release:
        case HostParameter::level:
            // The text of the value kept for it.
            return juce::String (juce::jlimit (0.0f, 1.0f, value) * 10.0f, 2);
        default:
            return {};
    }
}

float LumidorRM4812AudioProcessor::getParameterDefaultValue (int index)
{
    return isParameterIndex (index) ? parameterDefaults[index] : 0.0f;
}

int LumidorRM4812AudioProcessor::getParameterNumSteps (int index)
{
    return isParameterDiscrete (index) ? parameterSteps[index] : getDefaultNumParameterSteps();
}

bool LumidorRM4812AudioProcessor::isParameterDiscrete (int index) const
{
    return isParameterIndex (index) && parameterSteps[index] > 0;
}

float LumidorRM4812AudioProcessor::keptValue (int index, float value, float current) noexcept
{
    switch (index)
    {
        case HostParameter::onBypass:
        case HostParameter::linkOn:
            return value > 0.0f ? 1.0f : 0.0f;
        case HostParameter::compressorType:
            return std::isnan (value) ? current : 0.5f * (float) modelIndexForType (value, 0);
        default:
            return std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : current;
    }
}

void LumidorRM4812AudioProcessor::setParameter (int index, float value)
{
    if (! isParameterIndex (index))
        return;

    const float acting = keptValue (index, value, getParameter (index));

    // Compared bit for bit: a NaN sent is a change too.
    if (std::memcmp (&acting, &value, sizeof (float)) != 0)
        valuesToReport.fetch_or (1u << index);

    // A type change is debounced by the audio thread, which reads the value
    // at the start of each block.
    writeValue (index, acting);
    parametersChanged.store (true);
}

void LumidorRM4812AudioProcessor::writeValue (int index, float value) noexcept
{
    for (;;)
    {
        // Announce the write before looking for a switch; a switch marks
        // itself before it counts the writers (both sequentially
        // consistent), so either this write sees the switch or the switch
        // waits for this write to end.
        directWriters.fetch_add (1);
        auto current = switchState.load();

        if ((current & switchingBit) == 0)
        {
            auto& program = programs[currentProgram.load()];
            program.values[clampChannel (program.activeChannel.load())][index].store (value);
            liveValues[index].store (value);
            directWriters.fetch_sub (1);
            return;
        }

        directWriters.fetch_sub (1);

        // A switch runs: leave the value for it. The mark is set only while
        // the switch still runs; if it has ended, write directly after all.
        waitingValues[index].store (value);

        if (switchState.compare_exchange_strong (current, current | (1u << (waitingShift + index))))
            return;
    }
}

void LumidorRM4812AudioProcessor::switchTo (int program, int channel)
{
    const std::lock_guard<std::mutex> lock (switchLock);

    switchState.fetch_or (switchingBit);

    // Writers that saw no switch finish within a few stores.
    while (directWriters.load() != 0)
        std::this_thread::yield();

    currentProgram.store (program);
    programs[program].activeChannel.store (channel);
    auto& values = programs[program].values[channel];

    for (int p = 0; p < numParameters; ++p)
        liveValues[p].store (values[p].load());

    // Values set while this ran come after it: they go into the new channel.
    // The switch ends only when none is left waiting.
    auto current = switchState.load();

    for (;;)
    {
        const auto waiting = current >> waitingShift;

        if (waiting == 0)
        {
            if (switchState.compare_exchange_weak (current, 0))
                break;

            continue;
        }

        if (! switchState.compare_exchange_weak (current, current & ~(waiting << waitingShift)))
            continue;

        for (int p = 0; p < numParameters; ++p)
        {
            if ((waiting & (1u << p)) != 0)
            {
                const float value = waitingValues[p].load();
                values[p].store (value);
                liveValues[p].store (value);
            }
        }

        current = switchState.load();
    }
}

//==============================================================================
void LumidorRM4812AudioProcessor::setCurrentProgram (int index)
{
    if (! isProgramIndex (index))
        return;

    selectProgram (index, programs[index].activeChannel.load());
}

void LumidorRM4812AudioProcessor::setActiveChannel (int channel)
{
    selectProgram (currentProgram.load(), channel);
}

void LumidorRM4812AudioProcessor::selectProgram (int program, int channel)
{
    if (! isProgramIndex (program))
        return;

    // The type may change with the program: the audio thread switches models
    // after the same debounce as for a type set by the host.
    switchTo (program, clampChannel (channel));

    // The host hears the values now in force. They are reported, not set
    // again: setting them could undo a change that came after the switch.
    for (int p = 0; p < numParameters; ++p)
        sendParamChangeMessageToListeners (p, getParameter (p));

    presetChanged.store (true);
    parametersChanged.store (true);
    channelChanged.store (true);
}

void LumidorRM4812AudioProcessor::reportChangedSwitchValues()
{
    const auto toReport = valuesToReport.exchange (0);

    for (int p = 0; p < numParameters; ++p)
        if ((toReport & (1u << p)) != 0)
            sendParamChangeMessageToListeners (p, getParameter (p));
}

const juce::String LumidorRM4812AudioProcessor::getProgramName (int index)
{
    if (! isProgramIndex (index))
        return {};

    const auto path = getPresetPath (index, programs[index].activeChannel.load());
    return getUserPresetFolder().getChildFile (path).getFileNameWithoutExtension();
}

juce::File LumidorRM4812AudioProcessor::getUserPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory)
        .getChildFile ("Audio Music Apps")
        .getChildFile ("Talvor/Presets/LumidorRM4812");
}

juce::String LumidorRM4812AudioProcessor::getPresetPath (int program, int channel) const
{
    if (! isProgramIndex (program))
        return {};

    const juce::ScopedLock sl (presetPathLock);
    return programs[program].presetPath[clampChannel (channel)];
}

void LumidorRM4812AudioProcessor::setPresetPath (int program, int channel, const juce::String& path)
{
    if (! isProgramIndex (program) || (unsigned int) channel > 1u)
        return;

    const auto keptPath = PresetPath::kept (path);
    const juce::ScopedLock sl (presetPathLock);
    programs[program].presetPath[channel] = keptPath;
}

void LumidorRM4812AudioProcessor::initDefaultPreset()
{
    currentProgram.store (0);

    for (int p = 0; p < numPrograms; ++p)
    {
        programs[p].activeChannel.store (0);

        for (int channel = 0; channel < ProgramSlot::numChannels; ++channel)
        {
            setPresetPath (p, channel, "Init.trmp");

            for (int i = 0; i < numParameters; ++i)
            {
                const float value = getParameterDefaultValue (i);
                programs[p].values[channel][i].store (value);
                liveValues[i].store (value);
            }
        }
    }
}

//==============================================================================
// Audio path

namespace
{
// The single-precision constant nearest to 1e-15: below it a mix or fade
// weight counts as zero.
constexpr float weightFloor = 1e-15f;

// The model parameter that a host parameter drives in model `model`.
constexpr int modelParameterIndex (int model, HostParameter::Index hostParameter) noexcept
{
    return ModelParameter::forHost[model][hostParameter];
}

/** Replaces NaN, Inf and subnormal samples by zero; finite normal samples stay bit-exact. */
void sanitise (float* data, int numSamples) noexcept
{
    constexpr float smallest = std::numeric_limits<float>::min();
    constexpr float largest = std::numeric_limits<float>::max();

    for (int i = 0; i < numSamples; ++i)
    {
        const float a = std::abs (data[i]);
        data[i] = (a >= smallest && a <= largest) ? data[i] : 0.0f;
    }
}

bool allFinite (const float* data, int numSamples) noexcept
{
    // x * 0 is 0 for every finite x and NaN for Inf or NaN, so the sum tells.
    float probe = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        probe += data[i] * 0.0f;
    return probe == 0.0f;
}

void copySamples (float* dest, const float* source, int numSamples) noexcept
{
    if (numSamples > 0 && dest != source)
        std::memcpy (dest, source, sizeof (float) * (size_t) numSamples);
}

/** A model parameter from a host value: NaN and Inf never reach a model (the
    last value sent stays), and values are held to the 0..1 that the circuits
    are designed for. */
float modelParameterFrom (float value, float lastSent) noexcept
{
    if (! std::isfinite (value))
        return lastSent;
    return juce::jlimit (0.0f, 1.0f, value);
}
} // namespace

int LumidorRM4812AudioProcessor::rampLengthForRate (double sampleRate) noexcept
{
    return ::rampLengthForRate (sampleRate);
}

int LumidorRM4812AudioProcessor::debounceLengthForRate (double sampleRate) noexcept
{
    return juce::jmax (1, (int) std::lround (sampleRate * typeChangeDelayMs / 1000.0));
}

int LumidorRM4812AudioProcessor::modelIndexForType (float value, int fallback) noexcept
{
    if (std::isnan (value))
        return fallback;
    // A malformed preset or host state may hold any value: the nearest model
    // plays rather than none, which is also what the type's display text shows.
    const float clamped = juce::jlimit (0.0f, 1.0f, value);
    return (int) std::ceil (2.0f * clamped);
}

void LumidorRM4812AudioProcessor::replaceModels (ModuleModel* vca, ModuleModel* fet, ModuleModel* opto) noexcept
{
    models[0] = vca != nullptr ? vca : &bossCompressor;
    models[1] = fet != nullptr ? fet : &os2Compressor;
    models[2] = opto != nullptr ? opto : &dodCompressor;
}

void LumidorRM4812AudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // The wrappers never run this alongside processBlock, but a host that did
    // would otherwise pull the work buffers from under the audio thread. The
    // timer may be preparing a model meanwhile.
    const std::lock_guard<std::recursive_mutex> preparation (modelPreparationLock);
    const juce::ScopedLock sl (getCallbackLock());

    if (! (sampleRate > 0.0 && std::isfinite (sampleRate)))
        sampleRate = 44100.0;

    // Until everything below has succeeded, blocks pass unprocessed: an
    // allocation that fails (a host asking for more than memory holds) leaves
    // the processor safe to call, and the next successful preparation works.
    prepared.store (false);
    workBufferSize = 0;

    rampLength = rampLengthForRate (sampleRate);
    rampCounter = rampLength;
    debounceLength = debounceLengthForRate (sampleRate);
    sampleRateNow = sampleRate;

    // Longer blocks than this are processed in slices, so nothing beyond it
    // needs to be allocated, whatever the host announces.
    const int size = juce::jlimit (minWorkBufferSize, maxBlockSize, samplesPerBlock);
    for (auto* buffer : {&xfadeLeft, &xfadeRight, &dryLeft, &dryRight})
    {
        buffer->reset();
        *buffer = std::make_unique<float[]> ((size_t) size); // value-initialised: zero
    }

    for (auto* model : models)
    {
        model->setSampleRate ((float) sampleRate);
        model->setExpectedSampleFrame (size);
    }

    forceCalcParams();
    workBufferSize = size;
    prepared.store (true);

    // While prepared, the timer prepares the model the type names before its
    // switch is due, and tells the host of switch values kept otherwise.
    startTimer (pollMs);
}

void LumidorRM4812AudioProcessor::releaseResources()
{
    const juce::ScopedLock sl (getCallbackLock());

    stopTimer();
    workBufferSize = 0;
    xfadeLeft.reset();
    xfadeRight.reset();
    dryLeft.reset();
    dryRight.reset();
}

void LumidorRM4812AudioProcessor::forceCalcParams()
{
    // Also callable from outside prepareToPlay: the callback lock keeps it
    // from running while a block is processed, the other one while the timer
    // prepares a model.
    const std::lock_guard<std::recursive_mutex> preparation (modelPreparationLock);
    const juce::ScopedLock sl (getCallbackLock());

    isOn = liveValues[HostParameter::onBypass].load() > 0.0f;
    rampIncrement = 0.0f;
    rampCounter = rampLength;
    mix = mixTarget = isOn ? 1.0f : 0.0f;

    currentModel = targetModel = modelIndexForType (liveValues[HostParameter::compressorType].load(), 0);
    selectedModel = requestedModel = currentModel;
    samplesSinceTypeChange = 0;
    typeSettled = true;
    xfadeActive = false;
    xfadePos = 1.0f;
    xfadeIncrement = 0.0f;

    for (auto* model : models)
        model->reset();

    for (auto* model : models)
        model->setParameter (ModelParameter::engage, 1.0f);

    lastLink = liveValues[HostParameter::linkOn].load() > 0.0f;
    for (int m = 0; m < numModels; ++m)
        models[m]->setParameter (modelParameterIndex (m, HostParameter::linkOn), lastLink ? 1.0f : 0.0f);

    lastCompressor = modelParameterFrom (liveValues[HostParameter::compressor].load(), parameterDefaults[HostParameter::compressor]);
    lastRelease = modelParameterFrom (liveValues[HostParameter::release].load(), parameterDefaults[HostParameter::release]);
    lastLevel = modelParameterFrom (liveValues[HostParameter::level].load(), parameterDefaults[HostParameter::level]);

    for (int m = 0; m < numModels; ++m)
        models[m]->setParameter (modelParameterIndex (m, HostParameter::compressor), lastCompressor);
    for (int m = 0; m < numModels; ++m)
        models[m]->setParameter (modelParameterIndex (m, HostParameter::release), lastRelease);
    for (int m = 0; m < numModels; ++m)
        models[m]->setParameter (modelParameterIndex (m, HostParameter::level), lastLevel);

    for (auto* model : models)
        model->forceCalcParams();

    sentCompressor.store (lastCompressor);
    sentRelease.store (lastRelease);
    sentLevel.store (lastLevel);

    // Every model has just been reset and computed with these settings: an
    // idle one is ready to play as it is.
    const ModelSettings settings{lastLink, lastCompressor, lastRelease, lastLevel};
    for (int m = 0; m < numModels; ++m)
    {
        preparedWith[m] = settings;
        preparedAhead[m].store (m != currentModel);
    }

    audioModels = usedBit (currentModel);
    modelOwners.store (audioModels);

    awaitingFirstBlock.store (true);
    renderingAhead.store (false);
    speedWindowStartMs = juce::Time::getMillisecondCounterHiRes();
    speedWindowAudioMs = 0.0;
    previousWindowAhead = false;
}

void LumidorRM4812AudioProcessor::sendIfChanged (HostParameter::Index hostParameter, float& lastSent) noexcept
{
    const float value = modelParameterFrom (liveValues[hostParameter].load(), lastSent);
    if (value == lastSent)
        return;

    lastSent = value;

    // Both models of a running crossfade are audible, so both follow the knob.
    // The idle ones are left alone (the message thread may be preparing one):
    // a model switched to is given every setting when it is prepared.
    const int currentIndex = modelParameterIndex (currentModel, hostParameter);
    models[currentModel]->setParameter (currentIndex, value);
    models[currentModel]->calcParameter (currentIndex);
    if (xfadeActive)
    {
        const int targetIndex = modelParameterIndex (targetModel, hostParameter);
        models[targetModel]->setParameter (targetIndex, value);
        models[targetModel]->calcParameter (targetIndex);
    }
}

void LumidorRM4812AudioProcessor::handOverParameters() noexcept
{
    const bool link = liveValues[HostParameter::linkOn].load() > 0.0f;
    if (link != lastLink)
    {
        lastLink = link;
        const int currentIndex = modelParameterIndex (currentModel, HostParameter::linkOn);
        models[currentModel]->setParameter (currentIndex, link ? 1.0f : 0.0f);
        models[currentModel]->calcParameter (currentIndex);
        if (xfadeActive)
        {
            const int targetIndex = modelParameterIndex (targetModel, HostParameter::linkOn);
            models[targetModel]->setParameter (targetIndex, link ? 1.0f : 0.0f);
            models[targetModel]->calcParameter (targetIndex);
        }
    }

    sendIfChanged (HostParameter::compressor, lastCompressor);
    sendIfChanged (HostParameter::release, lastRelease);
    sendIfChanged (HostParameter::level, lastLevel);

    sentCompressor.store (lastCompressor);
    sentRelease.store (lastRelease);
    sentLevel.store (lastLevel);
}

void LumidorRM4812AudioProcessor::sendAllParameters (int index) noexcept
{
    auto* model = models[index];
    model->setParameter (ModelParameter::engage, 1.0f);
    model->setParameter (modelParameterIndex (index, HostParameter::linkOn), lastLink ? 1.0f : 0.0f);
    model->setParameter (modelParameterIndex (index, HostParameter::compressor), lastCompressor);
    model->setParameter (modelParameterIndex (index, HostParameter::release), lastRelease);
    model->setParameter (modelParameterIndex (index, HostParameter::level), lastLevel);
}

bool LumidorRM4812AudioProcessor::takeModel (int index) noexcept
{
    auto owners = modelOwners.load();

    do
    {
        if ((owners & preparingBit (index)) != 0)
            return false;
    } while (! modelOwners.compare_exchange_weak (owners, owners | usedBit (index)));

    audioModels |= usedBit (index);
    return true;
}

void LumidorRM4812AudioProcessor::releaseUnusedModels() noexcept
{
    const auto playing = usedBit (currentModel) | (xfadeActive ? usedBit (targetModel) : 0u);
    const auto unused = audioModels & ~playing;

    if (unused != 0)
    {
        audioModels &= ~unused;
        modelOwners.fetch_and (~unused);
    }
}

void LumidorRM4812AudioProcessor::prepareIncoming (int index) noexcept
{
    const ModelSettings now{lastLink, lastCompressor, lastRelease, lastLevel};
    const bool ready = preparedAhead[index].load() && preparedWith[index] == now;
    preparedAhead[index].store (false);

    if (ready)
        return;

    // Not prepared ahead, or for other settings (a knob moved since): as
    // the message thread would have done it.
    sendAllParameters (index);
    models[index]->reset();
    models[index]->forceCalcParams();
}

void LumidorRM4812AudioProcessor::prepareModelAhead (int index)
{
    const std::lock_guard<std::recursive_mutex> preparation (modelPreparationLock);

    // Before the first block the audio thread may take any model; in a render
    // faster than real time it prepares them itself.
    if (! prepared.load() || awaitingFirstBlock.load() || renderingAhead.load())
        return;

    // The settings the audio thread will send: what it does with liveValues.
    const ModelSettings settings{liveValues[HostParameter::linkOn].load() > 0.0f,
                                 modelParameterFrom (liveValues[HostParameter::compressor].load(), sentCompressor.load()),
                                 modelParameterFrom (liveValues[HostParameter::release].load(), sentRelease.load()),
                                 modelParameterFrom (liveValues[HostParameter::level].load(), sentLevel.load())};

    // Prepared already for these settings and not played since: preparing
    // it again would not give the state that one preparation gives.
    if (preparedAhead[index].load() && preparedWith[index] == settings)
        return;

    auto owners = modelOwners.load();

    do
    {
        if ((owners & usedBit (index)) != 0)
            return; // playing: nothing to prepare
    } while (! modelOwners.compare_exchange_weak (owners, owners | preparingBit (index)));

    auto* model = models[index];
    model->setParameter (ModelParameter::engage, 1.0f);
    model->setParameter (modelParameterIndex (index, HostParameter::linkOn), settings.link ? 1.0f : 0.0f);
    model->setParameter (modelParameterIndex (index, HostParameter::compressor), settings.compressor);
    model->setParameter (modelParameterIndex (index, HostParameter::release), settings.release);
    model->setParameter (modelParameterIndex (index, HostParameter::level), settings.level);
    model->reset();
    model->forceCalcParams();

    preparedWith[index] = settings;
    preparedAhead[index].store (true);
    modelOwners.fetch_and (~preparingBit (index));
}

void LumidorRM4812AudioProcessor::followTypeValue() noexcept
{
    const int chosen = modelIndexForType (liveValues[HostParameter::compressorType].load(), selectedModel);

    if (awaitingFirstBlock.load())
    {
        // The type the host set before its first block plays from its first
        // sample. All three models were reset and computed by the
        // preparation, and the message thread has not touched them since.
        if (chosen != currentModel && takeModel (chosen))
        {
            // The model prepared to play has not played: it stays ready.
            preparedAhead[chosen].store (false);
            preparedAhead[currentModel].store (true);
            currentModel = targetModel = chosen;
        }

        selectedModel = requestedModel = currentModel;
        typeSettled = true;
        awaitingFirstBlock.store (false);
        return;
    }

    if (chosen != selectedModel)
    {
        selectedModel = chosen;
        samplesSinceTypeChange = 0;
        typeSettled = false;
    }
}

void LumidorRM4812AudioProcessor::noteRenderSpeed (int numSamples) noexcept
{
    // A real-time host stays within its buffering of the wall clock; a host
    // that plays more than a quarter of a second of audio ahead of it within
    // one second renders offline, whether it says so or not. Measured afresh
    // each second, so that real-time play after an offline render counts as
    // real time again.
    const double now = juce::Time::getMillisecondCounterHiRes();
    speedWindowAudioMs += 1000.0 * numSamples / sampleRateNow;
    const bool aheadNow = speedWindowAudioMs - (now - speedWindowStartMs) > aheadLimitMs;
    const bool ahead = isNonRealtime() || previousWindowAhead || aheadNow;

    if (now - speedWindowStartMs >= speedWindowMs)
    {
        previousWindowAhead = aheadNow;
        speedWindowStartMs = now;
        speedWindowAudioMs = 0.0;
    }

    if (ahead != renderingAhead.load())
        renderingAhead.store (ahead);
}

void LumidorRM4812AudioProcessor::countDebounce (int numSamples) noexcept
{
    if (typeSettled)
        return;

    samplesSinceTypeChange = juce::jmin (debounceLength, samplesSinceTypeChange + numSamples);

    if (samplesSinceTypeChange == debounceLength)
    {
        requestedModel = selectedModel;
        typeSettled = true;
    }
}

void LumidorRM4812AudioProcessor::startRequestedSwitch() noexcept
{
    const int requested = requestedModel;

    if (! xfadeActive)
    {
        if (requested == currentModel)
            return;

        if (! takeModel (requested))
        {
            // The message thread is preparing it right now. In real time the
            // switch waits for the next block rather than for that thread;
            // offline it waits here (one preparation at most), so that the
            // switch lands where it is due.
            if (! renderingAhead.load())
                return;

            while (! takeModel (requested))
                std::this_thread::yield();
        }

        prepareIncoming (requested);

        targetModel = requested;
        xfadePos = 1.0f;
        xfadeIncrement = -1.0f / (float) rampLength;
        xfadeActive = true;
    }
    else if (requested == currentModel)
    {
        // Back to the model still playing: run the fade backwards from where it
        // stands instead of resetting a model that is being heard.
        std::swap (currentModel, targetModel);
        xfadePos = 1.0f - xfadePos;
    }
    // Any other choice waits until the running fade has ended, then fades on
    // from the model that won: dropping the half-faded-in model would click.
}

void LumidorRM4812AudioProcessor::runModel (int index, float* left, float* right, const float* dryL, const float* dryR, int numSamples) noexcept
{
    auto* model = models[index];

    if (right != nullptr)
        model->process (left, right, numSamples);
    else
        model->process (left, numSamples);

    if (allFinite (left, numSamples) && (right == nullptr || allFinite (right, numSamples)))
        return;

    // A circuit driven to NaN or Inf stays poisoned: clear its state so the next
    // block is clean again, and let this block through unprocessed.
    model->resetBuffer();
    copySamples (left, dryL, numSamples);
    if (right != nullptr)
        copySamples (right, dryR, numSamples);
}

void LumidorRM4812AudioProcessor::processSlice (float* left, float* right, int numSamples) noexcept
{
    float* const dryL = dryLeft.get();
    float* const dryR = dryRight.get();
    copySamples (dryL, left, numSamples);
    if (right != nullptr)
        copySamples (dryR, right, numSamples);

    const bool fading = xfadeActive;
    float* const xfL = xfadeLeft.get();
    float* const xfR = right != nullptr ? xfadeRight.get() : nullptr;

    if (fading)
    {
        copySamples (xfL, left, numSamples);
        if (xfR != nullptr)
            copySamples (xfR, right, numSamples);
    }

    runModel (currentModel, left, right, dryL, dryR, numSamples);

    if (fading)
    {
        runModel (targetModel, xfL, xfR, dryL, dryR, numSamples);

        for (int j = 0; j < numSamples; ++j)
        {
            float p = xfadePos;
            if (p > weightFloor)
            {
                p += xfadeIncrement;
                xfadePos = p;
            }
            if (p <= weightFloor)
            {
                xfadePos = 0.0f;
                xfadeActive = false;
                currentModel = targetModel;
                p = 0.0f;
            }

            left[j] = p * left[j] + (1.0f - p) * xfL[j];
            if (xfR != nullptr)
                right[j] = p * right[j] + (1.0f - p) * xfR[j];
        }
    }

    if (rampCounter >= rampLength && mix == 1.0f)
        return;

    for (int j = 0; j < numSamples; ++j)
    {
        if (rampCounter < rampLength)
        {
            ++rampCounter;
            mix += rampIncrement;
            if (rampCounter == rampLength)
                mix = mixTarget; // no rounding residue of dry or wet once a ramp ends
            else if (mix > 1.0f)
                mix = 1.0f;
            else if (mix < weightFloor)
                mix = 0.0f;
        }

        left[j] = mix * left[j] + (1.0f - mix) * dryL[j];
        if (right != nullptr)
            right[j] = mix * right[j] + (1.0f - mix) * dryR[j];
    }
}

void LumidorRM4812AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    if (numSamples <= 0 || numChannels <= 0)
        return;

    if (! prepared.load() || workBufferSize == 0)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            sanitise (buffer.getWritePointer (ch), numSamples);
        return;
    }

    const int in = juce::jmin (getTotalNumInputChannels(), numChannels);
    const int out = juce::jmin (getTotalNumOutputChannels(), numChannels);
    float* const left = buffer.getWritePointer (0);
    float* const right = out >= 2 ? buffer.getWritePointer (1) : nullptr;

    if (in < 2 && right != nullptr)
        copySamples (right, left, numSamples);

    // NaN or Inf from the host would poison the circuits and the dry path.
    sanitise (left, numSamples);
    if (right != nullptr)
        sanitise (right, numSamples);

    const bool on = liveValues[HostParameter::onBypass].load() > 0.0f;
    if (on != isOn)
    {
        isOn = on;

        // The models played from here on start clean; an idle one is reset
        // when it is prepared to play.
        if (on)
            for (int m = 0; m < numModels; ++m)
                if ((audioModels & usedBit (m)) != 0)
                    models[m]->resetBuffer();
    }

    noteRenderSpeed (numSamples);
    followTypeValue();

    if (! isOn && mix < weightFloor)
    {
        // The debounce goes on while nothing plays; a switch that fell due
        // meanwhile starts with the first block played again.
        countDebounce (numSamples);

        for (int ch = juce::jmax (in, 1); ch < out; ++ch)
            copySamples (buffer.getWritePointer (ch), left, numSamples);
        return;
    }

    handOverParameters();

    const float target = isOn ? 1.0f : 0.0f;
    if (target != mixTarget)
    {
        // A ramp reversed half-way starts where the mix stands and again takes
        // a full ramp length.
        rampIncrement = (target - mix) * (1.0f / (float) rampLength);
        rampCounter = 0;
        mixTarget = target;
    }

    // Longer blocks than the work buffers hold are processed in slices; the
    // models never see more samples than they were prepared for. A block is
    // also cut where a type change's debounce ends, so that the switch starts
    // on that sample whatever the block size.
    for (int offset = 0; offset < numSamples;)
    {
        startRequestedSwitch();

        int n = juce::jmin (workBufferSize, numSamples - offset);
        if (! typeSettled)
            n = juce::jmin (n, debounceLength - samplesSinceTypeChange);

        processSlice (left + offset, right != nullptr ? right + offset : nullptr, n);
        countDebounce (n);
        offset += n;
    }

    releaseUnusedModels();

    sanitise (left, numSamples);
    if (right != nullptr)
        sanitise (right, numSamples);
}

void LumidorRM4812AudioProcessor::timerCallback()
{
    reportChangedSwitchValues();

    // The model the type names is prepared here as soon as it differs from
    // the one playing, well before the audio thread's debounce ends, so that
    // the block that starts the fade does not carry its reset and warm-up.
    // (Nothing is done for a model playing or already prepared.)
    const int model = modelIndexForType (liveValues[HostParameter::compressorType].load(), -1);
    if (model >= 0)
        prepareModelAhead (model);
}

juce::AudioProcessorEditor* LumidorRM4812AudioProcessor::createEditor()
{
    return new LumidorRM4812AudioProcessorEditor (this);
}

//==============================================================================
// Patch XML

void LumidorRM4812AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    copyXmlToBinary (*writePreset (false), destData);
}

void LumidorRM4812AudioProcessor::getCurrentProgramStateInformation (juce::MemoryBlock& destData)
{
    copyXmlToBinary (*writeCurrentProgram(), destData);
}

void LumidorRM4812AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (data, sizeInBytes);
}

bool LumidorRM4812AudioProcessor::restoreState (const void* data, int sizeInBytes)
{
    auto tree = PatchXml::parseStateChunk (data, sizeInBytes);
    if (! PatchXml::isBank (tree.get()))
        return false;

    readPreset (std::move (tree), false);
    return true;
}

void LumidorRM4812AudioProcessor::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
    if (auto tree = PatchXml::parseStateChunk (data, sizeInBytes))
        readCurrentProgram (std::move (tree));
}

std::unique_ptr<juce::XmlElement> LumidorRM4812AudioProcessor::writePreset (bool isPresetFile)
{
    return isPresetFile ? PatchXml::writePresetFile (*this) : PatchXml::writeBank (*this);
}

std::unique_ptr<juce::XmlElement> LumidorRM4812AudioProcessor::writeCurrentProgram()
{
    return PatchXml::writeProgram (*this);
}

int LumidorRM4812AudioProcessor::readPreset (std::unique_ptr<juce::XmlElement> tree, bool isPresetFile)
{
    return isPresetFile ? PatchXml::readPresetFile (*this, tree.get()) : PatchXml::readBank (*this, tree.get());
}

bool LumidorRM4812AudioProcessor::readCurrentProgram (std::unique_ptr<juce::XmlElement> tree)
{
    return PatchXml::readProgram (*this, tree.get());
}

void LumidorRM4812AudioProcessor::readPresetElement (juce::XmlElement* first)
{
    PatchXml::applyValues (*this, first);
}

void LumidorRM4812AudioProcessor::storePresetElement (juce::XmlElement* first, int program, int channel)
{
    PatchXml::storeValues (*this, first, program, channel);
}

bool LumidorRM4812AudioProcessor::comparePreset (std::unique_ptr<juce::XmlElement> tree)
{
    return PatchXml::differsFromCurrent (*this, tree.get());
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new LumidorRM4812AudioProcessor();
}

// The patched plug-in wrappers' hooks (declared in PluginHooks.h, which the
// wrappers include too; see there what each is for). They are defined with
// qualified names, so one that drifts from its declaration does not compile.
// They live next to createPluginFilter because a weak reference does not pull
// an object file out of the static library, but the wrappers' call to
// createPluginFilter does.
juce::String juce::getLegacyParameterTextForValue (AudioProcessor& processor, int parameterIndex, float value)
{
    if (dynamic_cast<LumidorRM4812AudioProcessor*> (&processor) == nullptr)
        return {};

    return LumidorRM4812AudioProcessor::getParameterTextForValue (parameterIndex, value);
}

float juce::getLegacyParameterKeptValue (AudioProcessor& processor, int parameterIndex, float value)
{
    auto* own = dynamic_cast<LumidorRM4812AudioProcessor*> (&processor);

    if (own == nullptr || (unsigned int) parameterIndex >= (unsigned int) LumidorRM4812AudioProcessor::numParameters)
        return value;

    return LumidorRM4812AudioProcessor::keptValue (parameterIndex, value, own->getParameter (parameterIndex));
}

int juce::getPluginMaximumBlockSize (AudioProcessor& processor)
{
    return dynamic_cast<LumidorRM4812AudioProcessor*> (&processor) != nullptr ? LumidorRM4812AudioProcessor::maxBlockSize : 0;
}

bool juce::restorePluginState (AudioProcessor& processor, const void* data, int sizeInBytes)
{
    if (auto* own = dynamic_cast<LumidorRM4812AudioProcessor*> (&processor))
        return own->restoreState (data, sizeInBytes);

    processor.setStateInformation (data, sizeInBytes);
    return true;
}

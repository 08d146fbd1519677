#include "LumidorRM4812AudioProcessor.h"

#include "ParameterNames.h"
#include "PatchXml.h"

const char* const LumidorRM4812AudioProcessor::parameterNames[numParameters] = { c_bypass, c_type, c_link, c_comp, c_release, c_level };
const float LumidorRM4812AudioProcessor::parameterDefaults[numParameters] = { 1.0f, 0.0f, 0.0f, 0.2f, 0.5f, 0.5f };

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
    // Stereo, mono, and a mono input feeding both outputs.
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const bool inOk = in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo();
    const bool outOk = out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
    return inOk && outOk && in.size() <= out.size();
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

    const float value = liveValues[index].load();

    switch (index)
    {
        case 0:
        case 2:
            return value == 0.0f ? "Off" : "On";
        case 1:
            return value <= 0.0f ? "VCA" : (value <= 0.5f ? "FET" : "Opto");
        default:
            return juce::String (value * 10.0f, 2);
    }
}

float LumidorRM4812AudioProcessor::getParameterDefaultValue (int index)
{
    return isParameterIndex (index) ? parameterDefaults[index] : 0.0f;
}

void LumidorRM4812AudioProcessor::setParameter (int index, float value)
{
    if (! isParameterIndex (index))
        return;

    auto& program = programs[currentProgram.load()];
    program.values[clampChannel (program.activeChannel.load())][index].store (value);
    liveValues[index].store (value);
    parametersChanged.store (true);

    if (index == 1)
    {
        // Debounce: the timer acts 50 ms after the last request. Stamping the
        // time here keeps this call lock-free on a host's audio thread.
        typeChangeStampMs.store (juce::Time::getMillisecondCounter());
        typeChangePending.store (true);
    }
}

//==============================================================================
void LumidorRM4812AudioProcessor::setCurrentProgram (int index)
{
    if (! isProgramIndex (index))
        return;

    currentProgram.store (index);
    auto& program = programs[index];
    const int channel = clampChannel (program.activeChannel.load());

    for (int p = 0; p < numParameters; ++p)
        setParameterNotifyingHost (p, program.values[channel][p].load());

    presetChanged.store (true);
    parametersChanged.store (true);
    channelChanged.store (true);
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

    const juce::ScopedLock sl (presetPathLock);
    programs[program].presetPath[channel] = path;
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

void LumidorRM4812AudioProcessor::prepareToPlay (double, int)
{
    prepared.store (true);
}

void LumidorRM4812AudioProcessor::releaseResources()
{
    prepared.store (false);
}

void LumidorRM4812AudioProcessor::forceCalcParams()
{
}

void LumidorRM4812AudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
}

void LumidorRM4812AudioProcessor::timerCallback()
{
}

juce::AudioProcessorEditor* LumidorRM4812AudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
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
    if (auto tree = PatchXml::parseStateChunk (data, sizeInBytes))
        readPreset (std::move (tree), false);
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

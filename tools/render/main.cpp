// rm4812_render: renders a WAV file through a VST3 build of the compressor,
// loaded the way a host loads it.

#include "TestSignal.h"
#include "plugin/ParameterNames.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <iterator>
#include <limits>

namespace
{
/** "--name value" and "--name=value" options. */
struct Options
{
    // A "-h" becomes "--help". Any argument not starting with "--" goes to stray, which main
    // rejects. "--x=v" splits at the first '=', so v may itself contain '='. "--x v" takes the
    // next argument unless it starts with "--", so "--seconds -1" stores "-1". A repeated option
    // keeps its last value.
    Options (int argc, char* argv[])
    {
        for (int i = 1; i < argc; ++i)
        {
            juce::String arg (argv[i]);
            if (arg == "-h")
                arg = "--help";
            if (! arg.startsWith ("--"))
            {
                stray.add (arg);
                continue;
            }
            if (arg.contains ("="))
            {
                values.set (arg.upToFirstOccurrenceOf ("=", false, false), arg.fromFirstOccurrenceOf ("=", false, false));
            }
            else if (i + 1 < argc && ! juce::String (argv[i + 1]).startsWith ("--"))
            {
                values.set (arg, argv[i + 1]);
                ++i;
            }
            else
            {
                // A bare flag is present with an empty value. For "--out" main rejects this, and
                // parseUnit reports it as needing a number.
                values.set (arg, {});
            }
        }
    }

    bool containsOption (const char* name) const { return values.containsKey (name); }
    juce::String getValueForOption (const char* name) const { return values[name]; }

    juce::StringPairArray values;
    juce::StringArray stray;
};

const char* const usage =
    "Usage: rm4812_render --out FILE.wav [options]\n"
    "  --plugin PATH      VST3 bundle (default: the one built with this tool)\n"
    "  --in FILE          input audio file (WAV, AIFF, FLAC, Ogg), or:\n"
    "  --signal NAME      generated input: beat (default), sine, noise, silence\n"
    "  --seconds S        length of a generated input (default 4)\n"
    "  --rate HZ          sample rate of a generated input (default 44100)\n"
    "  --block N          host block size (default 512)\n"
    "  --type T           VCA, FET or Opto (or 0, 1, 2; default VCA)\n"
    "  --compressor V     compression 0..1 (default 0.2)\n"
    "  --release V        release 0..1 (default 0.5)\n"
    "  --level V          output level 0..1 (default 0.5)\n"
    "  --link 0|1         stereo link (default 0)\n"
    "  --on 0|1           compressor on (default 1)\n"
    "  --switch-to T      change the type to T while rendering, at:\n"
    "  --switch-at S      seconds into the render (default 1); the plug-in\n"
    "                     switches after its debounce, with a crossfade\n"
    "Writes 32-bit float WAV; prints a summary; exit code 1 when the output\n"
    "holds NaN, Inf or subnormal samples, 2 on usage or file errors.\n";

// Returns 2, the usage and file error code, so callers can write return fail (...).
int fail (const juce::String& message)
{
    std::cerr << "rm4812_render: " << message << "\n";
    return 2;
}

// An absent option leaves the default in place and succeeds. The character check rejects words
// before parsing. The range test is negated, so NaN fails as well: "1e0" gives 1.0, while "1.5"
// fails.
bool parseUnit (const Options& args, const char* option, float& value, juce::String& error)
{
    if (! args.containsOption (option))
        return true;

    const auto text = args.getValueForOption (option).trim();
    if (text.isEmpty() || ! text.containsOnly ("0123456789.-+eE"))
    {
        error = juce::String (option) + " needs a number";
        return false;
    }
    value = text.getFloatValue();
    if (! (value >= 0.0f && value <= 1.0f))
    {
        error = juce::String (option) + " must lie in 0..1";
        return false;
    }
    return true;
}

// Matching ignores case and surrounding spaces; -1 means unknown. Callers map the index to the
// normalised value index × 0.5: VCA 0, FET 0.5, Opto 1.0.
int typeIndexFrom (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    if (t == "vca" || t == "0")
        return 0;
    if (t == "fet" || t == "1")
        return 1;
    if (t == "opto" || t == "2")
        return 2;
    return -1;
}

/** The six host parameter values, by host parameter index; the plug-in's defaults to start with. */
struct Settings
{
    Settings() { std::copy (std::begin (HostParameter::defaults), std::end (HostParameter::defaults), values); }

    float values[HostParameter::count];
};

// Each parameter is found by a linear search on its name, truncated to 64 characters; the last
// match wins. The function stops at the first missing name, after setting the earlier ones. Values
// are normalised 0..1.
bool applySettings (juce::AudioPluginInstance& plugin, const Settings& settings, juce::String& error)
{
    for (int i = 0; i < HostParameter::count; ++i)
    {
        juce::AudioProcessorParameter* found = nullptr;
        for (auto* parameter : plugin.getParameters())
            if (parameter->getName (64) == HostParameter::names[i])
                found = parameter;

        if (found == nullptr)
        {
            error = juce::String ("the plug-in has no parameter \"") + HostParameter::names[i] + "\"";
            return false;
        }
        found->setValue (settings.values[i]);
    }
    return true;
}

// Zero is clean, but any nonzero value below the smallest normal float is not. For example, 1e-40
// is subnormal and counts as unclean.
bool isClean (float x)
{
    return std::isfinite (x) && (x == 0.0f || std::abs (x) >= std::numeric_limits<float>::min());
}
} // namespace

int main (int argc, char* argv[])
{
    const Options args (argc, argv);

    // Help is checked first, so "--help" works without "--out".
    if (args.containsOption ("--help"))
    {
        std::cout << usage;
        return 0;
    }
    if (! args.containsOption ("--out") || args.getValueForOption ("--out").isEmpty() || ! args.stray.isEmpty())
    {
        std::cerr << usage;
        return 2;
    }
    // Unknown options are rejected before JUCE is initialised or any file is touched.
    static const juce::StringArray known{"--out", "--plugin", "--in", "--signal", "--seconds", "--rate", "--block", "--type", "--compressor", "--release", "--level", "--link", "--on", "--switch-to", "--switch-at"};
    for (const auto& key : args.values.getAllKeys())
        if (! known.contains (key))
            return fail ("unknown option " + key);

    // JUCE is set up here, before any plug-in or audio format work.
    juce::ScopedJuceInitialiser_GUI juce;

    Settings settings;
    juce::String error;
    // The || chain stops at the first failing option, so error holds that option's message.
    if (! parseUnit (args, "--compressor", settings.values[HostParameter::compressor], error)
        || ! parseUnit (args, "--release", settings.values[HostParameter::release], error)
        || ! parseUnit (args, "--level", settings.values[HostParameter::level], error))
        return fail (error);

    if (args.containsOption ("--type"))
    {
        const int type = typeIndexFrom (args.getValueForOption ("--type"));
        if (type < 0)
            return fail ("--type must be VCA, FET or Opto");
        settings.values[HostParameter::compressorType] = (float) type * 0.5f;
    }
    // Only the exact text "0" or "1" is accepted; "true" or "01" fail.
    for (const auto& [option, index] : {std::pair<const char*, int>{"--link", HostParameter::linkOn}, {"--on", HostParameter::onBypass}})
    {
        if (! args.containsOption (option))
            continue;
        const auto text = args.getValueForOption (option).trim();
        if (text != "0" && text != "1")
            return fail (juce::String (option) + " must be 0 or 1");
        settings.values[index] = text == "1" ? 1.0f : 0.0f;
    }

    int switchType = -1;
    double switchAt = 1.0;
    if (args.containsOption ("--switch-to"))
    {
        switchType = typeIndexFrom (args.getValueForOption ("--switch-to"));
        if (switchType < 0)
            return fail ("--switch-to must be VCA, FET or Opto");
        // "--switch-at" is read only together with "--switch-to"; on its own it is accepted and
        // ignored.
        if (args.containsOption ("--switch-at"))
            switchAt = args.getValueForOption ("--switch-at").getDoubleValue();
        // The negated test rejects negative times and NaN.
        if (! (switchAt >= 0.0))
            return fail ("--switch-at must be a time in seconds");
    }

    // A non-numeric value parses as 0 and is rejected by the range check.
    const int block = args.containsOption ("--block") ? args.getValueForOption ("--block").getIntValue() : 512;
    if (block < 1 || block > 65536)
        return fail ("--block must lie in 1..65536");

    // Input: a file, or a generated signal.
    double rate = 44100.0;
    juce::AudioBuffer<float> input;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    if (args.containsOption ("--in"))
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args.getValueForOption ("--in"));
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
            return fail ("cannot read " + file.getFullPathName());
        // Files longer than INT_MAX/2 frames are refused, so the length fits in an int. Files
        // reporting no channels are refused too.
        if (reader->lengthInSamples > std::numeric_limits<int>::max() / 2 || reader->numChannels < 1)
            return fail ("unsupported input " + file.getFullPathName());

        // With "--in", the file's rate is used, and "--rate" and "--seconds" are ignored.
        rate = reader->sampleRate;
        const int length = (int) reader->lengthInSamples;
        input.setSize (2, length);
        reader->read (&input, 0, length, 0, true, true); // a mono file fills both channels
        if (reader->numChannels == 1)
            input.copyFrom (1, 0, input, 0, 0, length);
    }
    else
    {
        const auto name = args.containsOption ("--signal") ? args.getValueForOption ("--signal") : juce::String ("beat");
        if (! TestSignal::isKnown (name))
            return fail ("unknown --signal " + name);
        if (args.containsOption ("--rate"))
            rate = args.getValueForOption ("--rate").getDoubleValue();
        const double seconds = args.containsOption ("--seconds") ? args.getValueForOption ("--seconds").getDoubleValue() : 4.0;
        if (! (rate >= 8000.0 && rate <= 384000.0) || ! (seconds > 0.0 && seconds <= 600.0))
            return fail ("--rate must lie in 8000..384000 and --seconds in (0, 600]");
        // The length is truncated: 4 s at 44100 Hz gives 176400 samples. At most 600 s at 384000
        // Hz gives 230.4 million samples, which still fits in an int.
        input = TestSignal::generate (name, rate, (int) (seconds * rate));
    }

    // The plug-in, loaded as a host loads it.
    const auto bundle = args.containsOption ("--plugin") ? juce::File (juce::File::getCurrentWorkingDirectory().getChildFile (args.getValueForOption ("--plugin")))
                                                         : juce::File (RM4812_DEFAULT_VST3);
    if (! bundle.exists())
        return fail ("no VST3 bundle at " + bundle.getFullPathName());

    juce::VST3PluginFormat vst3;
    juce::OwnedArray<juce::PluginDescription> types;
    vst3.findAllTypesForFile (types, bundle.getFullPathName());
    if (types.isEmpty())
        return fail ("no plug-in in " + bundle.getFullPathName());

    // Only the first type found in the bundle is loaded, at the render's rate and block size.
    auto plugin = vst3.createInstanceFromDescription (*types[0], rate, block, error);
    if (plugin == nullptr)
        return fail ("cannot load the plug-in: " + error);

    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    // Both the input and output buses must be stereo, matching the two-channel buffers used below.
    if (! plugin->setBusesLayout (stereo))
        return fail ("the plug-in refuses a stereo layout");

    // Parameters reach the plug-in with the next processing call; preparing
    // again afterwards makes it start from them at once, as after loading a
    // session, instead of fading from its defaults.
    plugin->prepareToPlay (rate, block);
    if (! applySettings (*plugin, settings, error))
        return fail (error);
    {
        juce::AudioBuffer<float> silence (2, block);
        silence.clear();
        juce::MidiBuffer midi;
        plugin->processBlock (silence, midi);
    }
    // Releasing and preparing again discards any state from that block, so the render starts from
    // the new settings.
    plugin->releaseResources();
    plugin->prepareToPlay (rate, block);

    // Render.
    const int length = input.getNumSamples();
    juce::AudioBuffer<float> output (2, length);
    juce::AudioBuffer<float> work (2, block);
    juce::MidiBuffer midi;

    // The switch sample is truncated. With 1 s at 44100 Hz it is 44100. With a block of 512, the
    // block starting at 44032 covers it, so the new type is applied just before that block. A
    // switch sample at or beyond the input length is never reached.
    const int switchSample = switchType >= 0 ? (int) (switchAt * rate) : -1;
    bool switchSent = false;

    for (int start = 0; start < length; start += block)
    {
        const int n = juce::jmin (block, length - start);
        if (switchSample >= 0 && ! switchSent && start + n > switchSample)
        {
            // The base settings are copied, so every other parameter is sent again unchanged and
            // only the type differs.
            Settings switched = settings;
            switched.values[HostParameter::compressorType] = (float) switchType * 0.5f;
            if (! applySettings (*plugin, switched, error))
                return fail (error);
        }
        // avoidReallocating keeps the memory for a short final block. For example, 176400 samples
        // in blocks of 512 end with a block of 272 starting at 176128.
        work.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            work.copyFrom (ch, 0, input, ch, start, n);
        // The MIDI buffer stays empty for the whole render.
        plugin->processBlock (work, midi);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, start, work, ch, 0, n);

        // The new type reached the plug-in with this block; the plug-in counts
        // its debounce in audio, so the render needs no pause for it.
        if (switchSample >= 0 && ! switchSent && start + n > switchSample)
            switchSent = true;
    }
    // The plug-in is released and destroyed before the file is written.
    plugin->releaseResources();
    plugin.reset();

    // Summary.
    long unclean = 0;
    float peak = 0.0f;
    double sumSquares = 0.0;
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < length; ++i)
        {
            const float x = output.getSample (ch, i);
            // The unclean count covers both channels, but peak and RMS skip only non-finite
            // samples; subnormals still count in them.
            unclean += isClean (x) ? 0 : 1;
            if (std::isfinite (x))
            {
                peak = juce::jmax (peak, std::abs (x));
                sumSquares += (double) x * x;
            }
        }
    }
    // The RMS is taken over all samples of both channels, hence 2 × length. An empty input gives 0
    // rather than dividing by zero.
    const double rms = length > 0 ? std::sqrt (sumSquares / (2.0 * length)) : 0.0;

    // Output file.
    const auto outFile = juce::File::getCurrentWorkingDirectory().getChildFile (args.getValueForOption ("--out"));
    outFile.getParentDirectory().createDirectory();
    // juce::FileOutputStream appends to an existing file, so the old file is deleted first to
    // avoid writing after stale data.
    outFile.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (outFile);
    if (static_cast<juce::FileOutputStream*> (stream.get())->failedToOpen())
        return fail ("cannot write " + outFile.getFullPathName());

    // 32 bits per sample, no metadata, no quality index.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 32, {}, 0));
    // On failure, the stream is still owned by its unique_ptr and is freed there.
    if (writer == nullptr)
        return fail ("cannot write " + outFile.getFullPathName());
    stream.release(); // the writer owns the stream now
    if (! writer->writeFromAudioSampleBuffer (output, 0, length))
        return fail ("cannot write " + outFile.getFullPathName());
    writer.reset();

    std::cout << outFile.getFullPathName() << ": frames=" << length << " channels=2 rate=" << rate
              << " peak=" << peak << " rms=" << rms << " unclean=" << unclean << "\n";
    // The file is written even when unclean samples exist; only the exit code reports them.
    return unclean == 0 ? 0 : 1;
}

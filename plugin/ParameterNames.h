#pragma once

// Host parameter names; the same strings name the values in the patch XML.
inline constexpr const char* c_bypass = "onBypass";
inline constexpr const char* c_type = "compressorType";
inline constexpr const char* c_link = "linkOn";
inline constexpr const char* c_comp = "compressor";
inline constexpr const char* c_release = "release";
inline constexpr const char* c_level = "level";

/** The six host parameters, by the index hosts, the patch XML and the
    processor's value arrays know them by. Header-only and free of the
    framework, so tools that load the built plug-in can use it too. */
namespace HostParameter
{
enum Index : int
{
    onBypass,       // the effect's on switch: on above 0
    compressorType, // the model: ceil (2 x value), 0 VCA, 1 FET, 2 Opto
    linkOn,         // stereo link: on above 0
    compressor,     // amount of compression
    release,        // release time
    level           // output level
};

constexpr int count = 6;

inline constexpr const char* names[count] = {c_bypass, c_type, c_link, c_comp, c_release, c_level};
inline constexpr float defaults[count] = {1.0f, 0.0f, 0.0f, 0.2f, 0.5f, 0.5f};
} // namespace HostParameter

/** Where the host parameters land in each model: the model parameter index
    (of the model's setParameter and calcParameter) for model 0 VCA, 1 FET and
    2 Opto. The VCA model takes the amount of compression as its "Sustain" and
    the release as its "Release", at the two indices that the FET and Opto
    models use the other way round ("Comp", "Release").

    "onBypass" and "compressorType" reach no model: the first drives the
    processor's own on/off ramp, the second picks the model. Every model's own
    "Bypass" (`engage`) is held at 1. */
namespace ModelParameter
{
constexpr int numModels = 3;
constexpr int none = -1;
constexpr int engage = 0;

inline constexpr int forHost[numModels][HostParameter::count] = {
    // onBypass, compressorType, linkOn, compressor, release, level
    {none, none, 1, 3, 2, 4}, // VCA: "LinkOn", "Sustain", "Release", "Level"
    {none, none, 1, 2, 3, 4}, // FET: "LinkOn", "Comp", "Release", "Level"
    {none, none, 1, 2, 3, 4}  // Opto: "LinkOn", "Comp", "Release", "Level"
};
} // namespace ModelParameter

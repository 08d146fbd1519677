#pragma once

/*  What the patched plug-in wrappers (patches/) ask the plug-in, declared once
    here and included by both sides: the wrappers' sources and the plug-in that
    defines the answers (with qualified names, so a definition that does not
    match a declaration here does not compile). The wrappers hold weak
    references: a plug-in that defines none of these keeps the framework's own
    behaviour, so a signature that drifted between two separate declarations
    would quietly turn a hook off instead of failing the build.

    No framework header is included here: the wrappers include this among
    their own includes, the plug-in after the framework's. */
namespace juce
{
class AudioProcessor;
class String;

/** The text of any value of an index-based parameter (empty: no answer). Such
    a parameter can only give the text of its current value, so a host that
    lists a stepped parameter's steps by asking each step's text would see one
    text over and over, and the LV2 description could not label the steps. */
String getLegacyParameterTextForValue (AudioProcessor&, int parameterIndex, float value) __attribute__ ((weak, visibility ("hidden")));

/** The value a parameter keeps when `value` is set: a switch keeps the step it
    acts as, a value outside the range is held to it. The VST3 controller
    holds it from the moment a host sets a value, so that a host reading back
    at once sees what plays and what is saved. Without it every value is kept. */
float getLegacyParameterKeptValue (AudioProcessor&, int parameterIndex, float value) __attribute__ ((weak, visibility ("hidden")));

/** The longest block the plug-in prepares for (0: no limit of its own). A
    host's maximum block size beyond it is refused (VST3) or capped to it
    (LV2) instead of allocated: a nonsense value (2^31 - 1) would take all
    memory. Without it the VST3 wrapper takes any size and the LV2 one uses
    its own cap. */
int getPluginMaximumBlockSize (AudioProcessor&) __attribute__ ((weak, visibility ("hidden")));

/** Restores a state and says whether it was one of the plug-in's own (false:
    nothing changed). setStateInformation cannot say whether it loaded
    anything, so the LV2 wrapper reported success for data the plug-in
    ignored. */
bool restorePluginState (AudioProcessor&, const void* data, int sizeInBytes) __attribute__ ((weak, visibility ("hidden")));
} // namespace juce

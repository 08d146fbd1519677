#pragma once

#include "plugin/SafeFileWriter.h"

#include <juce_core/juce_core.h>

#include <optional>

/** The standalone app's settings file, made safe before the framework reads it.

    The framework's standalone wrapper reads its settings (audio setup, the
    plug-in's saved state, window position) with the framework's own XML
    parser, before any of the plug-in's code runs, and decodes the saved
    state's base64 trusting its length. A damaged or crafted file could crash
    the app on every start. So the app checks the file with the strict
    reader first:
    - settings as the framework writes them are left alone;
    - readable settings in another shape (edited by hand, say) are written
      back in the framework's own form, which its parser reads safely; when
      they cannot be written back, the file is kept and the caller is given
      that form to hand to the framework instead;
    - anything else is moved aside, under a name that says it is damaged,
      and the app starts with default settings. */
class StandaloneSettingsFile
{
public:
    enum class Outcome
    {
        absent,     ///< No file: the framework starts with defaults.
        intact,     ///< Left as it was.
        rewritten,  ///< Written back in the framework's form.
        movedAside, ///< Damaged; renamed to `movedTo`.
        unwritable, ///< Readable but not in the framework's form, and it could not be written back (`writeFailure` says why): kept as it was; `canonical` holds the form the framework may read.
        unusable    ///< Damaged, and neither rewritten nor moved: do not let the framework read it.
    };

    struct Result
    {
        Outcome outcome = Outcome::absent;
        juce::File movedTo;
        juce::String canonical;
        SafeFileWriter::Outcome writeFailure = SafeFileWriter::Outcome::written;
    };

    /** More values than the app ever writes (it writes about ten): a file
        beyond this is damaged. */
    static constexpr int maxValues = 1000;

    /** More characters escaped in the framework's form than the app's values
        hold (file and device names: a few hundred at most): a file beyond
        this is damaged. */
    static constexpr int maxEscapedCharacters = 16384;

    /** Checks the file at `settingsFile` and acts as described above. */
    static Result prepare (const juce::File& settingsFile);

    /** The settings that `text` holds, as the framework's own writer writes
        them; nothing when the text is not settings the framework can read
        safely (not XML, too large, too deep, more than maxValues values or
        maxEscapedCharacters escaped characters in that form, a
        value that its parser would be handed but the strict reader refuses,
        a saved state whose base64 length disagrees with its text), or when
        that form would be longer than the strict reader takes. Linear in the
        length of the text. */
    static std::optional<juce::String> canonicalText (const juce::String& text);

    /** True for the framework's base64 form of a block ("<byte count>.<text>")
        whose count is the one its text encodes. */
    static bool isIntactBase64Block (const juce::String& text);

    /** The name a damaged file is moved to: its own name, ".damaged-" and the
        time, made unique. */
    static juce::File damagedName (const juce::File& settingsFile);

private:
    StandaloneSettingsFile() = delete;
};

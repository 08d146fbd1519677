#pragma once

#include <juce_core/juce_core.h>

/** Creates or replaces a file so that it ends up either holding all of the
    new content or exactly as it was before.

    The content goes to a temporary file in the target's own folder first;
    every write, the flush to the disk and the close are checked, and only
    then is the temporary file renamed over the target. On any failure the
    temporary file is removed again, so a full disk, a read-only folder or a
    process killed half-way never leaves a half-written or empty target.

    The temporary names start with a dot and carry no extension, so file
    lists that show documents by extension never show them, and they are
    short and of fixed length, so any target name the file system accepts
    also has a temporary name it accepts. */
class SafeFileWriter
{
public:
    /** What came of a write. Anything but `written` left the target as it
        was and no temporary file behind. */
    enum class Outcome
    {
        written,
        noSpace,        // the disk (or the process's file-size limit) is full
        readOnlyDisk,   // the file system is mounted read-only
        readOnlyFolder, // the folder has no write permission for anybody
        noPermission,   // the folder is not writable for this user
        readOnlyFile,   // the target exists and has no write permission
        nameTooLong,    // the name or the path is longer than the system takes
        notAFile,       // the target exists as a folder or a special file
        failed          // any other error (an I/O error, say)
    };

    /** Writes data to target (see the class comment). Folders missing on the
        way are created, and removed again when the write fails. An existing
        target keeps its permissions; one that may not be written is refused
        (readOnlyFile), even for a user to whom permissions do not apply. */
    static Outcome write (const juce::File& target, const void* data, size_t numBytes);

    /** True for an existing regular file that must not be replaced: it has
        no write permission bit at all, or this user may not write it. */
    static bool isReadOnly (const juce::File& file);

    /** The longest file name, in bytes of UTF-8, that the file system of
        folder (or of its nearest existing parent) takes; 255 when it cannot
        be asked. */
    static int maxNameBytes (const juce::File& folder);

    /** True for exactly the names of the temporary files this class makes
        (a fixed prefix and twelve lower-case hex digits), and no others. */
    static bool isTemporaryName (const juce::String& fileName);

    /** True for names that start as the temporary names do: a save must not
        make such a file, which could be taken for a leftover. */
    static bool isReservedName (const juce::String& fileName);

    /** Removes the temporary files of this class directly in folder (not in
        its sub-folders) that were last changed longer than maxAge ago:
        leftovers of a process that was killed or died while saving. Younger
        ones may belong to a save in progress in another process and stay.
        Nothing but regular files with exactly the temporary names, on the
        folder's own file system, is removed. */
    static void removeStaleTemporaries (const juce::File& folder, juce::RelativeTime maxAge);

private:
    SafeFileWriter() = delete;
};

#include "plugin/SafeFileWriter.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const juce::String temporaryPrefix (".LumidorRM4812-save-");

/** The hex digits after the prefix: the whole of a temporary name's end. */
constexpr int suffixLength = 12;

/** Write permission bits of anybody. */
constexpr mode_t anyWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

bool statPath (const juce::File& file, struct stat& info, bool followLinks = true)
{
    const auto* path = file.getFullPathName().toRawUTF8();
    return (followLinks ? ::stat (path, &info) : ::lstat (path, &info)) == 0;
}

SafeFileWriter::Outcome outcomeOf (int error, const juce::File& folder)
{
    using Outcome = SafeFileWriter::Outcome;

    switch (error)
    {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return Outcome::noSpace;
        case EROFS:
            return Outcome::readOnlyDisk;
        case EACCES:
        case EPERM:
        {
            // A folder that nobody may write to was made read-only on
            // purpose; otherwise it belongs to somebody else.
            struct stat info;
            if (statPath (folder, info) && (info.st_mode & anyWriteBits) == 0)
                return Outcome::readOnlyFolder;

            return Outcome::noPermission;
        }
        case ENAMETOOLONG:
            return Outcome::nameTooLong;
        case EISDIR:
            return Outcome::notAFile;
        default:
            return Outcome::failed;
    }
}

juce::String randomSuffix()
{
    auto& random = juce::Random::getSystemRandom();
    return juce::String::toHexString (random.nextInt64()).paddedLeft ('0', 16).getLastCharacters (suffixLength);
}

bool writeAll (int fd, const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto n = ::write (fd, data, numBytes);

        if (n < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        data += n;
        numBytes -= (size_t) n;
    }

    return true;
}

/** Folders created for a write, removed again (deepest first) unless the
    write succeeded. Only empty folders go: rmdir refuses any other. */
struct MadeFolders
{
    ~MadeFolders()
    {
        if (! keep)
            for (auto it = folders.rbegin(); it != folders.rend(); ++it)
                ::rmdir (it->getFullPathName().toRawUTF8());
    }

    std::vector<juce::File> folders;
    bool keep = false;
};
} // namespace

SafeFileWriter::Outcome SafeFileWriter::write (const juce::File& target, const void* data, size_t numBytes)
{
    const auto folder = target.getParentDirectory();
    MadeFolders made;

    {
        std::vector<juce::File> missing;
        struct stat info;

        for (auto f = folder; ! statPath (f, info); f = f.getParentDirectory())
        {
            if (const int error = errno; error != ENOENT || f == f.getParentDirectory())
                return outcomeOf (error, f.getParentDirectory());

            missing.push_back (f);
        }

        for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        {
            if (::mkdir (it->getFullPathName().toRawUTF8(), 0777) != 0)
            {
                const int error = errno;
                return outcomeOf (error, it->getParentDirectory());
            }

            made.folders.push_back (*it);
        }
    }

    struct stat targetInfo;
    const bool replacing = statPath (target, targetInfo);

    if (replacing && ! S_ISREG (targetInfo.st_mode))
        return Outcome::notAFile;

    if (replacing && isReadOnly (target))
        return Outcome::readOnlyFile;

    // A fresh name each time, created exclusively: never somebody else's file
    // or a link planted under the name.
    juce::File temporary;
    int fd = -1;

    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
    {
        temporary = folder.getChildFile (temporaryPrefix + randomSuffix());
        fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);

        if (fd < 0 && errno != EEXIST)
            break;
    }

    if (fd < 0)
    {
        const int error = errno;
        return outcomeOf (error, folder);
    }

    const auto fail = [&] (int error)
    {
        if (fd >= 0)
            ::close (fd);

        ::unlink (temporary.getFullPathName().toRawUTF8());
        return outcomeOf (error, folder);
    };

    if (replacing)
    {
        // The replacement keeps the permissions and, where this user may
        // give them, the owner of the file it replaces.
        if (::fchmod (fd, targetInfo.st_mode & 07777) != 0)
            return fail (errno);

        if (::fchown (fd, targetInfo.st_uid, targetInfo.st_gid) != 0)
        {
            // Not ours to give: the file becomes this user's, as any save would.
        }
    }

    if (! writeAll (fd, static_cast<const char*> (data), numBytes) || ::fsync (fd) != 0)
        return fail (errno);

    const int closeResult = ::close (fd);
    fd = -1;

    if (closeResult != 0)
        return fail (errno);

    if (::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return fail (errno);

    // The new name reaches the disk with the folder. A failure here leaves a
    // complete file in place, which is what the caller asked for.
    if (const int dirFd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0)
    {
        ::fsync (dirFd);
        ::close (dirFd);
    }

    made.keep = true;
    return Outcome::written;
}

bool SafeFileWriter::isReadOnly (const juce::File& file)
{
    struct stat info;

    if (! statPath (file, info) || ! S_ISREG (info.st_mode))
        return false;

    // The bits count for every user: a user whom the system lets write
    // anything (root) still does not replace a file made read-only.
    return (info.st_mode & anyWriteBits) == 0
           || ::faccessat (AT_FDCWD, file.getFullPathName().toRawUTF8(), W_OK, AT_EACCESS) != 0;
}

int SafeFileWriter::maxNameBytes (const juce::File& folder)
{
    auto existing = folder;

    while (! existing.isDirectory() && existing != existing.getParentDirectory())
        existing = existing.getParentDirectory();

    errno = 0;
    const auto limit = ::pathconf (existing.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    return limit > 0 ? (int) limit : 255;
}

bool SafeFileWriter::isTemporaryName (const juce::String& fileName)
{
    return fileName.length() == temporaryPrefix.length() + suffixLength
           && fileName.startsWith (temporaryPrefix)
           && fileName.substring (temporaryPrefix.length()).containsOnly ("0123456789abcdef");
}

bool SafeFileWriter::isReservedName (const juce::String& fileName)
{
    return fileName.startsWith (temporaryPrefix);
}

void SafeFileWriter::removeStaleTemporaries (const juce::File& folder, juce::RelativeTime maxAge)
{
    struct stat folderInfo;

    if (! statPath (folder, folderInfo) || ! S_ISDIR (folderInfo.st_mode))
        return;

    const auto cutOff = juce::Time::getCurrentTime() - maxAge;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, temporaryPrefix + "*", juce::File::findFiles, juce::File::FollowSymlinks::no))
    {
        const auto& file = entry.getFile();
        struct stat info;

        // Only regular files of exactly our naming, seen without following
        // links, and on the folder's own file system (never a file mounted
        // over one of those names).
        if (! isTemporaryName (file.getFileName()) || ! statPath (file, info, false) || ! S_ISREG (info.st_mode)
            || info.st_dev != folderInfo.st_dev)
            continue;

        if (juce::Time ((juce::int64) info.st_mtime * 1000) < cutOff)
            ::unlink (file.getFullPathName().toRawUTF8());
    }
}

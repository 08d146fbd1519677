#include "plugin/RegularFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool isRegular (const struct stat& info) noexcept
{
    return S_ISREG (info.st_mode);
}
} // namespace

bool RegularFile::exists (const juce::File& file)
{
    struct stat info;
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && isRegular (info);
}

bool RegularFile::read (const juce::File& file, size_t maxBytes, std::vector<char>& content)
{
    // Opened first, then checked: a path checked and then opened could be
    // swapped in between for a named pipe or a device, whose reading blocks
    // the caller or never ends. The open itself must not block either (a
    // pipe without a writer), hence O_NONBLOCK; a regular file reads as usual.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);

    if (fd < 0)
        return false;

    struct FileCloser
    {
        int fd;
        ~FileCloser() { ::close (fd); }
    } closer{fd};

    struct stat info;

    if (::fstat (fd, &info) != 0 || ! isRegular (info) || info.st_size < 0
        || info.st_size > (off_t) maxBytes)
        return false;

    // Read to the end (the file may have grown since fstat), refusing more
    // than the limit.
    content.resize ((size_t) info.st_size + 1);
    size_t numRead = 0;

    for (;;)
    {
        if (numRead == content.size())
        {
            if (content.size() > maxBytes)
                return false;

            content.resize (juce::jmin (content.size() * 2, maxBytes + 1));
        }

        const auto n = ::read (fd, content.data() + numRead, content.size() - numRead);

        if (n == 0)
            break;

        if (n < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        numRead += (size_t) n;
    }

    if (numRead > maxBytes)
        return false;

    content.resize (numRead);
    return true;
}

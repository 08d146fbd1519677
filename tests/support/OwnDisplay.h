#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

/** A virtual X display (Xvfb) of the test program's own, whatever DISPLAY
    says: the tests open windows, move the pointer and type, and on a
    developer's desktop that would move the real pointer and type into
    whatever window has the focus. It takes the first free display number
    from one of its own, so programs run in parallel each get their own.

    While it lives, DISPLAY names it; where no server starts (Xvfb missing),
    DISPLAY is unset instead, so that nothing reaches another display. The
    server is stopped with the object, and by the system when the program
    dies first (a crash, a test's time limit). */
class OwnDisplay
{
public:
    OwnDisplay()
    {
        ::unsetenv ("DISPLAY");

        // Numbers well above the ones desktops use, and never :0, which is
        // where a program that finds no DISPLAY goes by default: a tool run
        // beside the tests would otherwise connect to one test's server and
        // lose it when that test ends. Spread by process, so that programs
        // starting together rarely try the same number.
        const int first = firstNumber + (int) (::getpid() % numberSpread);

        for (int attempt = 0; attempt < maxAttempts && name.empty(); ++attempt)
            start (first + attempt);
    }

    ~OwnDisplay() { stop(); }

    OwnDisplay (const OwnDisplay&) = delete;
    OwnDisplay& operator= (const OwnDisplay&) = delete;

    /** The display's name (":N"), or empty where none started. */
    const std::string& getName() const { return name; }

private:
    static constexpr int firstNumber = 100;
    static constexpr int numberSpread = 800;
    static constexpr int maxAttempts = 64;

    pid_t pid = -1;
    std::string name;

    /** Starts a server on display :number; a number in use makes it exit at
        once, and nothing is set. */
    void start (int number)
    {
        int fds[2];

        if (::pipe (fds) != 0)
            return;

        const auto parent = ::getpid();
        pid = ::fork();

        if (pid == 0)
        {
            // The server goes with the program, however the program ends.
            ::prctl (PR_SET_PDEATHSIG, SIGTERM);

            if (::getppid() != parent)
                ::_exit (1);

            ::close (fds[0]);
            const int devNull = ::open ("/dev/null", O_RDWR);
            ::dup2 (devNull, STDIN_FILENO);
            ::dup2 (devNull, STDOUT_FILENO);
            ::dup2 (devNull, STDERR_FILENO);
            const auto display = ":" + std::to_string (number);
            const auto fd = std::to_string (fds[1]);
            ::execlp ("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset", (char*) nullptr);
            ::_exit (127);
        }

        ::close (fds[1]);

        if (pid > 0)
        {
            const auto written = readDisplayNumber (fds[0]);

            if (written == std::to_string (number))
            {
                name = ":" + written;
                ::setenv ("DISPLAY", name.c_str(), 1);
            }
            else
            {
                stop();
            }
        }

        ::close (fds[0]);
    }

    /** The server writes its display number and a newline once it takes
        connections; it may take a while on a busy machine. */
    static std::string readDisplayNumber (int fd)
    {
        std::string text;

        while (text.find ('\n') == std::string::npos)
        {
            pollfd p{fd, POLLIN, 0};

            if (::poll (&p, 1, 30000) <= 0)
                return {};

            char buffer[32];
            const auto n = ::read (fd, buffer, sizeof (buffer));

            if (n <= 0)
                return {};

            text.append (buffer, (size_t) n);
        }

        text.resize (text.find ('\n'));
        return text.find_first_not_of ("0123456789") == std::string::npos ? text : std::string();
    }

    void stop()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGTERM);
            int status = 0;
            ::waitpid (pid, &status, 0);
            pid = -1;
        }

        if (! name.empty())
        {
            ::unsetenv ("DISPLAY");
            name.clear();
        }
    }
};

/*
 * POSIX console helpers. Most of them do nothing, the argument list drops the program name, and
 * Ctrl+C goes through a SIGINT handler to the single function onInterrupt stores.
 */
#include "platform/Console.h"

#include <csignal>
#include <unistd.h>

namespace platform {
namespace {
void (*interruptHandler)() = nullptr;
// Runs in signal context, so the stored function does too.
extern "C" void onSigint(int)
{
    if (interruptHandler)
        interruptHandler();
}
}  // namespace

void prepareConsole() {}

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    // Skips argv[0]; with no arguments the result is empty.
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

void useBinaryStdout() {}

bool stderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }
bool stdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

void onInterrupt(void (*handler)())
{
    interruptHandler = handler;
    struct sigaction sa = {};
    sa.sa_handler = onSigint;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
}

}  // namespace platform

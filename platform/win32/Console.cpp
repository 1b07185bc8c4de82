#include "platform/Console.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>

namespace platform {

namespace {

std::atomic<void (*)()> interruptHandler{nullptr};

// Runs on a thread the system starts for the event.
BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;  // closing the window, logging off: the default handling ends the process
    if (const auto handler = interruptHandler.load())
        handler();
    return TRUE;
}

}  // namespace

void prepareConsole() { SetConsoleOutputCP(CP_UTF8); }

void useBinaryStdout()
{
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

bool stderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

void onInterrupt(void (*handler)())
{
    interruptHandler.store(handler);
    // Registered once: a later call only changes the handler.
    [[maybe_unused]] static const bool registered = SetConsoleCtrlHandler(onConsoleEvent, TRUE) != 0;
}

}  // namespace platform

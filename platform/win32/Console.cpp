#include "platform/Console.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>

#include "platform/win32/WidePath.h"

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

std::vector<std::string> commandLineArguments(int, char**)
{
    int count = 0;
    wchar_t** const arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 1; arguments && i < count; ++i)
        result.push_back(win32::fromWide(arguments[i]));
    LocalFree(arguments);
    return result;
}

void useBinaryStdout()
{
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

bool stderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
bool stdoutIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

void onInterrupt(void (*handler)())
{
    interruptHandler.store(handler);
    // Registered once: a later call only changes the handler.
    [[maybe_unused]] static const bool registered = SetConsoleCtrlHandler(onConsoleEvent, TRUE) != 0;
}

}  // namespace platform

// The terminal around the command-line program.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Makes the console take UTF-8 output (Windows); nothing elsewhere.
void prepareConsole();

// The program's arguments (without the program itself) in the engine's text. Windows reads them
// from the wide command line: `argv` is in the ANSI code page wherever the system ignores the
// program's request for UTF-8 (before Windows 10 1903), and a name outside it would be lost.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// Makes standard output pass bytes as they are (Windows translates line ends otherwise);
// nothing elsewhere.
void useBinaryStdout();

// Whether standard error goes to a terminal (progress lines are only shown there).
bool stderrIsTerminal();
// Whether standard output goes to a terminal.
bool stdoutIsTerminal();

// Calls `handler` once when the user presses Ctrl+C. The handler runs in a signal handler (POSIX)
// or on a system thread (Windows): it may only set atomic flags.
void onInterrupt(void (*handler)());

}  // namespace platform

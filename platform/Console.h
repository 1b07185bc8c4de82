// The terminal around the command-line program.
#pragma once

namespace platform {

// Makes the console take UTF-8 output (Windows); nothing elsewhere.
void prepareConsole();

// Makes standard output pass bytes as they are (Windows translates line ends otherwise);
// nothing elsewhere.
void useBinaryStdout();

// Whether standard error goes to a terminal (progress lines are only shown there).
bool stderrIsTerminal();

// Calls `handler` once when the user presses Ctrl+C. The handler runs in a signal handler (POSIX)
// or on a system thread (Windows): it may only set atomic flags.
void onInterrupt(void (*handler)());

}  // namespace platform

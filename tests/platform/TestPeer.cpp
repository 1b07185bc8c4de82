// The other program of the Windows platform tests, started by them:
//   test_peer second NAME [FOLDER]
//                           a later start (handing FOLDER over): exit 0 when it found an instance
//                           holding NAME, 1 when it became the first instance itself
//   test_peer first NAME    the first instance: holds NAME, sets the event "NAME ready", and runs
//                           its message loop until a later start raises it (exit 0) or 30 s pass
//                           (exit 1); exit 2 when NAME was taken already
//   test_peer opened FILE   what a file is opened with: writes the argument it was given to
//                           FILE.opened (exit 0)
//   test_peer arguments FILE ARG...
//                           writes the ARGs as platform::commandLineArguments gives them to FILE,
//                           one a line (exit 0). The peer has no manifest asking for UTF-8.
#include <windows.h>

#include <string>

#include "platform/Console.h"
#include "platform/InstanceGuard.h"
#include "support/TempTree.h"

namespace {

int runFirst(const std::string& name)
{
    bool raised = false;
    platform::InstanceGuard guard(name);
    if (guard.alreadyRunning({}, [&raised](const std::string&) { raised = true; }))
        return 2;
    const HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, temptree::wide(name + " ready").c_str());
    if (ready) {
        SetEvent(ready);
        CloseHandle(ready);
    }
    const ULONGLONG end = GetTickCount64() + 30000;
    while (!raised && GetTickCount64() < end) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
    return raised ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc >= 3 && std::wstring(argv[1]) == L"arguments") {
        std::string lines;
        const std::vector<std::string> arguments = platform::commandLineArguments(0, nullptr);
        for (size_t i = 2; i < arguments.size(); ++i)
            lines += arguments[i] + "\n";
        TempTree::write(temptree::utf8(argv[2]), lines);
        return 0;
    }
    if (argc == 4 && std::wstring(argv[1]) == L"second")
        return platform::InstanceGuard(temptree::utf8(argv[2]))
                       .alreadyRunning(temptree::utf8(argv[3]), [](const std::string&) {})
                   ? 0
                   : 1;
    if (argc != 3)
        return 3;
    const std::wstring mode = argv[1];
    const std::string argument = temptree::utf8(argv[2]);
    if (mode == L"second")
        return platform::InstanceGuard(argument).alreadyRunning({}, [](const std::string&) {}) ? 0 : 1;
    if (mode == L"first")
        return runFirst(argument);
    if (mode == L"opened") {
        TempTree::write(argument + ".opened", argument);
        return 0;
    }
    return 3;
}

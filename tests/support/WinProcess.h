// Starting the programs of the build from a Windows test: the command line quoted the way the C
// runtime takes it apart again, output to files, and the test's own windows kept answering while
// it waits.
#pragma once

#include <windows.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/TempTree.h"

namespace winprocess {

// One argument as CommandLineToArgvW and the C runtime read it back: quoted when it holds a
// blank or quote, backslashes doubled only where a quote follows them.
inline std::wstring quoteArgument(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L'"';
}

// A program given relative to the running test program's folder (as the build passes it).
inline std::wstring besideThisProgram(const std::string& relative)
{
    wchar_t self[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
    std::wstring folder(self, length);
    folder.erase(folder.find_last_of(L'\\') + 1);
    std::wstring path = folder + temptree::wide(relative);
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    return path;
}

// Waits for a handle while the messages of this thread's windows are handled.
inline bool waitPumping(HANDLE handle, DWORD timeoutMs)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (now >= end)
            return false;
        const DWORD woken =
            MsgWaitForMultipleObjects(1, &handle, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0)
            return true;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
}

// Handles this thread's messages until `done` holds or the time is up; whether it holds.
template <typename Predicate>
bool pumpUntil(Predicate done, DWORD timeoutMs)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!done() && GetTickCount64() < end) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
    return done();
}

struct Result {
    DWORD exitCode = ~DWORD{0};
    std::string out;
    std::string err;
};

// The text a program wrote, with its line ends as "\n" (the C runtime writes "\r\n").
inline std::string readText(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    std::string text;
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it)
        if (*it != '\r')
            text += *it;
    return text;
}

// Runs `program` with `arguments` (UTF-8), its output in files of `outputFolder`, and waits up to
// a minute for it to end.
inline Result run(const std::wstring& program, const std::vector<std::string>& arguments,
                  const std::string& outputFolder)
{
    std::wstring commandLine = quoteArgument(program);
    for (const std::string& argument : arguments)
        commandLine += L' ' + quoteArgument(temptree::wide(argument));

    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // Files of their own for each run: the last run's may still be open a moment after it ended.
    static int runs = 0;
    const std::wstring number = std::to_wstring(++runs);
    const std::wstring outPath = temptree::wide(outputFolder) + L"\\stdout-" + number;
    const std::wstring errPath = temptree::wide(outputFolder) + L"\\stderr-" + number;
    const HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                  OPEN_EXISTING, 0, nullptr);
    const HANDLE out = CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    const HANDLE err = CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
        for (const HANDLE h : {in, out, err})
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
        throw std::runtime_error("cannot make the output files of " + temptree::utf8(program));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const bool started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    for (const HANDLE h : {in, out, err})
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    if (!started)
        throw std::runtime_error("cannot start " + temptree::utf8(program));
    Result result;
    if (!waitPumping(process.hProcess, 60000))
        TerminateProcess(process.hProcess, 255);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &result.exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    result.out = readText(outPath);
    result.err = readText(errPath);
    return result;
}

}  // namespace winprocess

// The single-instance guard with two real processes: this test and the peer program, each
// standing for one start of the window program.
#include <windows.h>
#include <gtest/gtest.h>

#include "platform/InstanceGuard.h"
#include <string>
#include <vector>

#include "support/WinProcess.h"

using platform::InstanceGuard;

namespace {

// Window titles are shared between processes, so the process id and a counter keep parallel runs
// and separate tests from meeting one another's guard.
std::string uniqueName()
{
    static int counter = 0;
    return "qen ADS test " + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
}

class InstanceGuardTest : public ::testing::Test {
protected:
    // In mode "second" the peer's exit code tells whether it found a first instance (0) or became
    // first itself (1), as the tests below expect.
    winprocess::Result startPeer(const std::string& mode, const std::string& name,
                                 const std::vector<std::string>& more = {})
    {
        std::vector<std::string> arguments = {mode, name};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return winprocess::run(winprocess::besideThisProgram(TEST_PEER), arguments, output_.root());
    }
    TempTree output_;
};

// The window a later start looks for: a top-level window whose title is exactly the name.
DWORD processOfWindowTitled(const std::string& name)
{
    // FindWindowW with a null class matches the title exactly; without such a window the result is
    // 0.
    const HWND window = FindWindowW(nullptr, temptree::wide(name).c_str());
    DWORD process = 0;
    if (window)
        GetWindowThreadProcessId(window, &process);
    return process;
}

}  // namespace

// The callback counts raises with an empty folder, as no folder is handed over. Returning false
// marks the first start, whose hidden window is titled exactly the name.
TEST_F(InstanceGuardTest, ALaterStartFindsTheFirstBringsItForwardAndEnds)
{
    const std::string name = uniqueName();
    int raised = 0;
    InstanceGuard first(name);
    ASSERT_FALSE(
        first.alreadyRunning({}, [&raised](const std::string& folder) { raised += folder.empty(); }));
    EXPECT_FALSE(first.alreadyRunning({}, [](const std::string&) {})) << "asking again changes nothing";
    EXPECT_EQ(processOfWindowTitled(name), GetCurrentProcessId());
    EXPECT_EQ(processOfWindowTitled(name + " 1.1"), 0u) << "only the exact title is the guard's";
    EXPECT_FALSE(IsWindowVisible(FindWindowW(nullptr, temptree::wide(name).c_str())))
        << "the user never sees the guard window";

    // The activation reaches this thread as a message, possibly after the peer has ended.
    EXPECT_EQ(startPeer("second", name).exitCode, 0u) << "the later start found the first and ended";
    // pumpUntil runs this thread's messages until the condition holds or 5000 ms pass, since the
    // raise arrives as a message.
    EXPECT_TRUE(winprocess::pumpUntil([&raised] { return raised >= 1; }, 5000)) << "and brought it forward";
    EXPECT_EQ(startPeer("second", name).exitCode, 0u) << "every later start ends";

    // A peer given another name finds nobody and reports itself first with 1.
    EXPECT_EQ(startPeer("second", uniqueName()).exitCode, 1u) << "another name is another program";
}

TEST_F(InstanceGuardTest, ALaterStartRaisesAFirstInstanceThatIsInFrontAlready)
{
    // The guard window takes the activation from the first instance's own window in front; the
    // program must take it back, or its keys go to the hidden guard window.
    const std::string name = uniqueName();
    int raised = 0;
    InstanceGuard first(name);
    ASSERT_FALSE(first.alreadyRunning({}, [&raised](const std::string&) { ++raised; }));
    // A visible window is put in front, waiting up to 2000 ms, so the raise happens while this
    // process already has the foreground.
    const HWND own = CreateWindowExW(0, L"STATIC", L"in front", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                                     100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(own);
    SetForegroundWindow(own);
    winprocess::pumpUntil([own] { return GetForegroundWindow() == own; }, 2000);
    ASSERT_EQ(GetForegroundWindow(), own);

    EXPECT_EQ(startPeer("second", name).exitCode, 0u);
    EXPECT_TRUE(winprocess::pumpUntil([&raised] { return raised >= 1; }, 5000));
    DestroyWindow(own);
}

TEST_F(InstanceGuardTest, ThisStartEndsWhenAnotherProcessIsFirst)
{
    const std::string name = uniqueName();
    // A manual-reset event, unset at first, which the peer sets once it holds the name; waiting on
    // it makes this later guard come after the peer.
    const HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, temptree::wide(name + " ready").c_str());
    ASSERT_TRUE(ready);
    // CreateProcessW may write into its command line, so the wstring's own buffer is passed.
    std::wstring commandLine = winprocess::quoteArgument(winprocess::besideThisProgram(TEST_PEER))
                               + L" first " + winprocess::quoteArgument(temptree::wide(name));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION peer{};
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &peer));
    ASSERT_EQ(WaitForSingleObject(ready, 30000), WAIT_OBJECT_0) << "the peer holds the name";
    CloseHandle(ready);

    {
        // The later start returns true and must never call its own callback; leaving the block
        // destroys this guard before waiting on the peer.
        InstanceGuard later(name);
        EXPECT_TRUE(later.alreadyRunning(
            {}, [](const std::string&) { ADD_FAILURE() << "a later start is never raised"; }));
    }
    EXPECT_EQ(WaitForSingleObject(peer.hProcess, 30000), WAIT_OBJECT_0);
    // Preset to a value other than 0, so a failed GetExitCodeProcess cannot pass as success.
    DWORD exitCode = 99;
    GetExitCodeProcess(peer.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u) << "the first instance was brought forward";
    CloseHandle(peer.hProcess);
    CloseHandle(peer.hThread);
}

// Destroying the first guard removes its window, so the next peer becomes first.
TEST_F(InstanceGuardTest, TheNameIsFreeAgainOnceTheFirstInstanceEnds)
{
    const std::string name = uniqueName();
    {
        InstanceGuard first(name);
        ASSERT_FALSE(first.alreadyRunning({}, [](const std::string&) {}));
    }
    EXPECT_EQ(processOfWindowTitled(name), 0u);
    EXPECT_EQ(startPeer("second", name).exitCode, 1u) << "the next start is a first start";

    // Released while the process goes on ending: the next start opens its own window.
    InstanceGuard ending(name);
    ASSERT_FALSE(
        ending.alreadyRunning({}, [](const std::string&) { ADD_FAILURE() << "it no longer answers"; }));
    // release frees the name while the guard object still exists.
    ending.release();
    EXPECT_EQ(processOfWindowTitled(name), 0u);
    EXPECT_EQ(startPeer("second", name).exitCode, 1u);
}

TEST_F(InstanceGuardTest, ALaterStartHandsItsFolderOver)
{
    const std::string name = uniqueName();
    std::vector<std::string> folders;
    InstanceGuard first(name);
    // Only nonempty folders are kept, so the list holds exactly what later starts handed over.
    ASSERT_FALSE(first.alreadyRunning({}, [&folders](const std::string& folder) {
        if (!folder.empty())
            folders.push_back(folder);
    }));
    // The folder has spaces, '#', '%' and non-ASCII letters, which must survive the command line
    // and the hand-over between processes.
    const std::string folder = "C:\\Users\\Me\\My Files #1\\Grüße 100%";
    EXPECT_EQ(startPeer("second", name, {folder}).exitCode, 0u);
    EXPECT_TRUE(winprocess::pumpUntil([&folders] { return !folders.empty(); }, 5000));
    EXPECT_EQ(folders, std::vector<std::string>{folder});
}

TEST_F(InstanceGuardTest, AGuardThatCannotBeMadeOpensNoSecondWindow)
{
    // A backslash names an object namespace that does not exist: the mutex cannot be made.
    InstanceGuard broken("no such namespace\\" + uniqueName());
    // Returning true makes the caller end as if another instance ran, so a guard that fails never
    // leads to a second window.
    EXPECT_TRUE(broken.alreadyRunning({}, [](const std::string&) {}));
}

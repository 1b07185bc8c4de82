// The shell and registry calls of the window's actions, on real files and the real registry.
#include <windows.h>
#include <gtest/gtest.h>

#include "platform/Shell.h"
#include "platform/Trash.h"
#include "support/WinProcess.h"

using namespace platform;

namespace {

// Returns "<missing>" whenever RegGetValueW fails. That covers a missing key or value, a value
// that is not REG_SZ, and one too long for the buffer. A comparison with the expected text then
// fails and shows the marker.
std::wstring readDefaultValue(HKEY root, const std::wstring& key)
{
    wchar_t value[1024];
    // RegGetValueW takes the buffer's size in bytes, not characters, so the 1024 wide characters
    // give it 2048.
    DWORD bytes = sizeof value;
    if (RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &bytes) != ERROR_SUCCESS)
        return L"<missing>";
    return value;
}

// Any failure to open counts as absent, a refused access included. The handle is only needed for
// the check, so it is closed at once.
bool keyExists(HKEY root, const std::wstring& key)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

// HKEY_CLASSES_ROOT seen as a key this process may only read, as for a user without the right
// to change the machine's classes; undone when the object goes.
class ReadOnlyClassesRoot {
public:
    // Maps HKEY_CLASSES_ROOT for this process onto HKEY_CURRENT_USER\Software, opened with
    // KEY_READ. It then tries to create a key through the mapped root. If that create succeeds,
    // the registry does not enforce the read-only handle: the probe is deleted and readOnly_ stays
    // false, though the mapping stays in place until the destructor. If the override itself fails,
    // both flags stay false.
    ReadOnlyClassesRoot()
    {
        HKEY readOnly = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &readOnly) != ERROR_SUCCESS)
            return;
        overridden_ = RegOverridePredefKey(HKEY_CLASSES_ROOT, readOnly) == ERROR_SUCCESS;
        RegCloseKey(readOnly);
        HKEY probe = nullptr;
        if (overridden_
            && RegCreateKeyExW(HKEY_CLASSES_ROOT, L"qenADS write probe", 0, nullptr, 0, KEY_WRITE, nullptr,
                               &probe, nullptr)
                   == ERROR_SUCCESS) {
            RegCloseKey(probe);
            // Through the mapped root the probe really landed under HKEY_CURRENT_USER\Software, so
            // it is deleted there.
            RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\qenADS write probe");
            return;
        }
        readOnly_ = overridden_;
    }
    ~ReadOnlyClassesRoot()
    {
        // A null key restores the normal HKEY_CLASSES_ROOT. This runs only when the override took
        // effect.
        if (overridden_)
            RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
    }
    // False where a key opened for reading can be written all the same (Wine does not check).
    bool readOnly() const { return readOnly_; }

private:
    bool overridden_ = false;
    bool readOnly_ = false;
};

void writeDefaultValue(HKEY root, const std::wstring& key, const std::wstring& value)
{
    // The size is in bytes and includes the terminating zero: "abc" gives (3 + 1) * 2 = 8. On
    // failure, ASSERT_EQ returns only from this helper, not from the test that called it.
    ASSERT_EQ(RegSetKeyValueW(root, key.c_str(), nullptr, REG_SZ, value.c_str(),
                              static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

const std::wstring VerbKey = L"Folder\\shell\\qenADS";
// The same entry as VerbKey, but under the user's own classes. The tests read it there directly,
// without going through the merged HKEY_CLASSES_ROOT.
const std::wstring UserVerbKey = L"Software\\Classes\\Folder\\shell\\qenADS";
const std::string ProgramPath = "C:\\Program Files\\qen ADS\\qenADS.exe";

class FolderVerb : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (folderVerbExists())
            GTEST_SKIP() << "the folder-menu entry is installed on this machine; the test leaves it alone";
    }
    // Runs after every test, including one whose assertions failed, so no test's entry carries
    // over into the next.
    void TearDown() override { removeFolderVerb(); }
};

}  // namespace

TEST(ShellStrings, CommandAndRevealArgumentsKeepAPathWhole)
{
    // The quotes must surround both the program's path and the %1 placeholder. The non-ASCII cases
    // check that UTF-8 input arrives as the same characters in the wide result.
    EXPECT_EQ(folderVerbCommand(ProgramPath), L"\"C:\\Program Files\\qen ADS\\qenADS.exe\" \"%1\"")
        << "unquoted, C:\\Program.exe would run";
    EXPECT_EQ(folderVerbCommand("C:\\Tools\\Grüße\\qenADS.exe"), L"\"C:\\Tools\\Grüße\\qenADS.exe\" \"%1\"");
    EXPECT_EQ(explorerSelectArguments("C:\\My Files\\a,b.txt"), L"/n, /e, /select,\"C:\\My Files\\a,b.txt\"")
        << "a blank or comma must not split the path";
    EXPECT_EQ(explorerSelectArguments("C:\\Data\\Grüße.txt"), L"/n, /e, /select,\"C:\\Data\\Grüße.txt\"");
}

TEST_F(FolderVerb, IsWrittenReadBackAndRemovedWithItsCommand)
{
    ASSERT_TRUE(addFolderVerb(ProgramPath));
    EXPECT_TRUE(folderVerbExists());
    EXPECT_EQ(readDefaultValue(HKEY_CLASSES_ROOT, VerbKey), L"qen ADS");
    EXPECT_EQ(readDefaultValue(HKEY_CLASSES_ROOT, VerbKey + L"\\command"), folderVerbCommand(ProgramPath));
    EXPECT_TRUE(folderVerbStarts(ProgramPath));
    // Both the drive letter and the folder names differ only in case here.
    EXPECT_TRUE(folderVerbStarts("c:\\program files\\QEN ADS\\qenADS.exe")) << "Windows paths ignore case";
    EXPECT_FALSE(folderVerbStarts("C:\\Users\\me\\Downloads\\qenADS.exe")) << "another program file";

    EXPECT_TRUE(removeFolderVerb());
    EXPECT_FALSE(folderVerbExists());
    EXPECT_FALSE(folderVerbStarts(ProgramPath));
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, VerbKey + L"\\command"));
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, VerbKey));
}

TEST_F(FolderVerb, GoesToTheUsersClassesWhenTheMachinesCannotBeWritten)
{
    {
        // The classes root is read-only only while `classes` lives. addFolderVerb therefore has to
        // fall back to the user's classes inside this block. After the block the mapping is
        // undone, so the reads below go to HKEY_CURRENT_USER unaltered.
        const ReadOnlyClassesRoot classes;
        if (!classes.readOnly())
            GTEST_SKIP() << "HKEY_CLASSES_ROOT cannot be made read-only here (registry access rights are not "
                            "checked)";
        ASSERT_TRUE(addFolderVerb(ProgramPath));
    }
    EXPECT_EQ(readDefaultValue(HKEY_CURRENT_USER, UserVerbKey), L"qen ADS");
    EXPECT_EQ(readDefaultValue(HKEY_CURRENT_USER, UserVerbKey + L"\\command"),
              folderVerbCommand(ProgramPath));
    EXPECT_TRUE(folderVerbExists());
}

TEST_F(FolderVerb, InTheUsersClassesIsSeenAndRemoved)
{
    // The entry exists only in the user's classes, so folderVerbExists, folderVerbStarts and
    // removeFolderVerb must all look there as well.
    writeDefaultValue(HKEY_CURRENT_USER, UserVerbKey, L"qen ADS");
    writeDefaultValue(HKEY_CURRENT_USER, UserVerbKey + L"\\command", folderVerbCommand(ProgramPath));
    EXPECT_TRUE(folderVerbExists());
    EXPECT_TRUE(folderVerbStarts(ProgramPath));
    EXPECT_TRUE(removeFolderVerb());
    EXPECT_FALSE(folderVerbExists());
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, UserVerbKey));
}

TEST(RecycleBin, DeletesFilesWithUndoAndTellsWhatIsLeft)
{
    TempTree tree;
    const std::string a = tree.file("with blank.txt", "a");
    const std::string b = tree.file("Grüße, ok.txt", "b");
    const std::string keep = tree.file("keep.txt", "k");
    // The names carry a blank, a comma and non-ASCII letters. keep.txt is not passed, and it must
    // survive.
    const RecycleResult done = moveToRecycleBin(nullptr, {a, b}, "Dateien entfernen");
    EXPECT_TRUE(done.complete);
    EXPECT_EQ(done.error, "");
    EXPECT_EQ(GetFileAttributesW(temptree::longPath(a).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(temptree::longPath(b).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW(temptree::longPath(keep).c_str()), INVALID_FILE_ATTRIBUTES);

    // A file another program holds open without sharing deletion stays, and that is said. Windows
    // first asks the user about such a file (the shell's own dialog, which the window program
    // wants); Wine answers at once.
    if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        return;
    const HeldOpen locked(keep, GENERIC_READ, FILE_SHARE_READ);
    const RecycleResult partial = moveToRecycleBin(nullptr, {keep}, "Dateien entfernen");
    EXPECT_FALSE(partial.complete);
    EXPECT_NE(GetFileAttributesW(temptree::longPath(keep).c_str()), INVALID_FILE_ATTRIBUTES);
}

// A file type of the test's own, opened with the peer program: registered in the user's classes,
// or in the machine's where the system does not merge the user's into HKEY_CLASSES_ROOT (Wine).
class Association : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id goes into the extension and the type name, so two test processes running
        // at once register distinct keys.
        extension_ = ".qentest" + std::to_string(GetCurrentProcessId());
        peer_ = winprocess::besideThisProgram(TEST_PEER);
        const std::wstring progId = L"qenADS.test" + std::to_wstring(GetCurrentProcessId());
        keys_ = {temptree::wide(extension_), progId};
        register_(HKEY_CURRENT_USER, L"Software\\Classes\\");
        // On Windows the user's classes show through HKEY_CLASSES_ROOT. Where they do not, the
        // type is registered in the machine's classes as well.
        if (!keyExists(HKEY_CLASSES_ROOT, keys_[0]))
            register_(HKEY_CLASSES_ROOT, L"");
    }
    void TearDown() override
    {
        // Each key is deleted from every place it was registered. A key that was never written
        // there only makes RegDeleteTreeW fail, and that result is ignored.
        for (const auto& [root, prefix] : places_)
            for (const std::wstring& key : keys_)
                RegDeleteTreeW(root, (prefix + key).c_str());
    }
    void register_(HKEY root, const std::wstring& prefix)
    {
        // The place is recorded before anything is written, so TearDown cleans it even if a write
        // below fails.
        places_.emplace_back(root, prefix);
        writeDefaultValue(root, prefix + keys_[0], keys_[1]);
        // The peer started with "opened" writes the path it receives into that path plus
        // ".opened". The quotes around %1 keep a path with blanks as one argument.
        writeDefaultValue(root, prefix + keys_[1] + L"\\shell\\open\\command",
                          winprocess::quoteArgument(peer_) + L" opened \"%1\"");
    }
    std::string extension_;
    std::wstring peer_;
    std::vector<std::wstring> keys_;  // the extension's and the file type's
    std::vector<std::pair<HKEY, std::wstring>> places_;
};

TEST_F(Association, NamesTheProgramOfARegisteredExtensionAndNothingForOthers)
{
    // associatedProgram answers in UTF-8, and peer_ is wide, so one of them is converted before
    // comparing.
    EXPECT_EQ(temptree::wide(associatedProgram(extension_)), peer_);
    EXPECT_EQ(associatedProgram(".qen-nothing-registered"), "");
    EXPECT_EQ(associatedProgram(""), "") << "a folder's caption has no extension";
}

TEST_F(Association, OpensTheFileWithItsProgram)
{
    TempTree tree;
    const std::string file = tree.file("a file" + extension_, "x");
    ASSERT_TRUE(openWithAssociatedProgram(file));
    const std::wstring opened = temptree::longPath(file + ".opened");
    // The peer is a separate process, so the test polls for its output file for up to 30000 ms
    // instead of checking once.
    EXPECT_TRUE(winprocess::pumpUntil(
        [&opened] { return GetFileAttributesW(opened.c_str()) != INVALID_FILE_ATTRIBUTES; }, 30000));
    EXPECT_EQ(winprocess::readText(opened), file) << "the path arrived whole, blank and all";
}

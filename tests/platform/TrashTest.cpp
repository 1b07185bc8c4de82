// The freedesktop trash on real files: what lands where with which info file, names already taken,
// long names and names that are not UTF-8, objects that are gone, a trash that cannot be written
// (an answer, never a hang), a volume's own trash and whose it may be, mount points, and a folder
// on the way swapped for a link.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>

#include "platform/Trash.h"
#include "platform/posix/Beneath.h"
#include "support/ScratchMount.h"
#include "support/TempTree.h"
#include "support/Unprivileged.h"

using namespace platform;

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "(unreadable)";
}

bool exists(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

std::string percentDecoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The Path (decoded) and DeletionDate of an info file.
std::pair<std::string, std::string> infoOf(const std::string& infoFile)
{
    std::istringstream lines(readFile(infoFile));
    std::string path, date;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("Path="))
            path = percentDecoded(line.substr(5));
        if (line.starts_with("DeletionDate="))
            date = line.substr(13);
    }
    return {path, date};
}

// The names in `folder` that start with ".Trash".
std::vector<std::string> trashFoldersIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".Trash"))
            names.push_back(entry.path().filename().string());
    return names;
}

class FreedesktopTrash : public ::testing::Test {
protected:
    // An object below `start`, as a scan of `start` names it.
    static ObjectBeneath below(const std::string& start, const std::string& path)
    {
        return ObjectBeneath(path, start.size());
    }
    TrashOutcome move(const std::string& path, std::string& error) const
    {
        return moveToFreedesktopTrash(below(root_, path), trash_, error);
    }

    TempTree tree_;  // removes names that are not UTF-8 too
    const std::string root_ = tree_.root();
    const std::string trash_ = root_ + "/home/.local/share/Trash";  // parents missing: they are made
};

TEST_F(FreedesktopTrash, MovesToTheHomeTrashWithAnInfoFile)
{
    const std::string file = tree_.file("a file, 100%.txt", "content");
    TempTree::attribute(file, "user.Zone.Identifier", "z");
    const std::string folder = tree_.folder("folder");
    tree_.file("folder/inside", "x");

    std::string error;
    EXPECT_EQ(move(file, error), TrashOutcome::Moved) << error;
    EXPECT_EQ(move(folder, error), TrashOutcome::Moved) << error;
    EXPECT_FALSE(exists(file) || exists(folder));

    const std::string trashed = trash_ + "/files/a file, 100%.txt";
    EXPECT_EQ(readFile(trashed), "content");
    EXPECT_EQ(getxattr(trashed.c_str(), "user.Zone.Identifier", nullptr, 0), 1);
    EXPECT_EQ(readFile(trash_ + "/files/folder/inside"), "x");
    const auto [path, date] = infoOf(trash_ + "/info/a file, 100%.txt.trashinfo");
    EXPECT_EQ(path, file);
    EXPECT_TRUE(std::regex_match(date, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)"))) << date;  // no zone
    EXPECT_EQ(infoOf(trash_ + "/info/folder.trashinfo").first, folder);
    struct stat st {};
    ASSERT_EQ(stat(trash_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(FreedesktopTrash, TakenNamesAndOtherBytesEachGetAPlaceOfTheirOwn)
{
    const std::string first = tree_.file("twice", "1");
    const std::string second = tree_.file("sub/twice", "2");
    const std::string latin1 = tree_.file("caf\xe9", "3");
    std::string error;
    for (const std::string& path : {first, second, latin1})
        EXPECT_EQ(move(path, error), TrashOutcome::Moved) << path;
    EXPECT_EQ(readFile(trash_ + "/files/twice"), "1");
    EXPECT_EQ(readFile(trash_ + "/files/twice.2"), "2");
    EXPECT_EQ(infoOf(trash_ + "/info/twice.2.trashinfo").first, second);
    EXPECT_EQ(readFile(trash_ + "/files/caf\xe9"), "3");
    EXPECT_EQ(infoOf(trash_ + "/info/caf\xe9.trashinfo").first, latin1);
}

// A name too long for ".trashinfo" to follow it is cut, between two characters.
TEST_F(FreedesktopTrash, LongNamesAreCutBetweenCharacters)
{
    struct Case {
        std::string character;  // UTF-8
        size_t kept;  // characters within the 235 bytes the name may keep
    };
    const Case cases[] = {{"a", 235}, {"\xc3\xa4", 117}, {"\xe2\x82\xac", 78}, {"\xf0\x9f\x98\x80", 58}};
    for (const Case& c : cases) {
        std::string name;
        while (name.size() < 250)
            name += c.character;
        const std::string file = tree_.file(name, "long");
        std::string error;
        ASSERT_EQ(move(file, error), TrashOutcome::Moved) << error;
        std::string expected;
        for (size_t i = 0; i < c.kept; ++i)
            expected += c.character;
        EXPECT_EQ(readFile(trash_ + "/files/" + expected), "long") << c.character;
        EXPECT_EQ(infoOf(trash_ + "/info/" + expected + ".trashinfo").first, file) << c.character;
    }
}

TEST_F(FreedesktopTrash, GoneObjectsAndRelativePaths)
{
    std::string error;
    EXPECT_EQ(move(root_ + "/missing", error), TrashOutcome::Gone);
    EXPECT_EQ(move(root_ + "/missing folder/file", error), TrashOutcome::Gone);

    // A path relative to the working folder: the info file still names it in full.
    const std::string file = tree_.file("relative/file", "r");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(root_);
    const TrashOutcome outcome = moveToFreedesktopTrash(ObjectBeneath("relative/file"), trash_, error);
    std::filesystem::current_path(before);
    ASSERT_EQ(outcome, TrashOutcome::Moved) << error;
    EXPECT_EQ(infoOf(trash_ + "/info/file.trashinfo").first, file);
}

TEST_F(FreedesktopTrash, ATrashThatCannotBeWrittenAnswersWithTheReason)
{
    // A trash left behind by another user (as after running a program with sudo): the move fails
    // with the reason, and the file stays where it was.
    const std::string file = tree_.file("file", "stays");
    ASSERT_EQ(chmod(root_.c_str(), 0777), 0);
    if (!Unprivileged::reaches(root_))
        GTEST_SKIP() << "user nobody cannot enter the temporary folder " << root_;
    std::string error;
    ASSERT_EQ(move(tree_.file("first", "makes the trash"), error), TrashOutcome::Moved) << error;
    ASSERT_EQ(chmod((trash_ + "/info").c_str(), 0500), 0);
    {
        Unprivileged asNobody;
        EXPECT_EQ(move(file, error), TrashOutcome::Failed);
    }
    EXPECT_NE(error.find("Trash"), std::string::npos) << error;
    EXPECT_EQ(readFile(file), "stays");
}

TEST_F(FreedesktopTrash, AnotherFileSystemHasItsOwnTrash)
{
    // The volume's own trash, with the path relative to the volume's top. /dev/shm is a memory
    // file system of its own on most Linux machines.
    struct stat shm {
    }, home{};
    if (stat("/dev/shm", &shm) != 0 || stat(root_.c_str(), &home) != 0 || shm.st_dev == home.st_dev
        || access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no writable /dev/shm on a file system of its own";
    std::string folder = "/dev/shm/qenads-trash-test-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder.data()));
    const std::string file = folder + "/on volume";
    std::ofstream(file) << "v";
    const std::string own = "/dev/shm/.Trash-" + std::to_string(geteuid());
    const bool ownExisted = exists(own);

    std::string error;
    const TrashOutcome outcome = moveToFreedesktopTrash(below(folder, file), trash_, error);
    struct stat shared {};
    const bool sharedTrash =
        lstat("/dev/shm/.Trash", &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX);
    const std::string trash = sharedTrash ? "/dev/shm/.Trash/" + std::to_string(geteuid()) : own;
    const std::string trashedFile = readFile(trash + "/files/on volume");
    const std::string keptPath = infoOf(trash + "/info/on volume.trashinfo").first;
    unlink((trash + "/files/on volume").c_str());
    unlink((trash + "/info/on volume.trashinfo").c_str());
    if (!ownExisted && !sharedTrash) {
        rmdir((own + "/files").c_str());
        rmdir((own + "/info").c_str());
        rmdir(own.c_str());
    }
    rmdir(folder.c_str());

    ASSERT_EQ(outcome, TrashOutcome::Moved) << error;
    EXPECT_EQ(trashedFile, "v");
    EXPECT_EQ(keptPath, file.substr(std::string("/dev/shm/").size()));
    EXPECT_FALSE(exists(trash_)) << "the home trash is not even made";
}

// Another user may make the trash folders of a volume beforehand, to read what lands there. A
// volume's trash is used only when it is the user's own, closed to others: $top/.Trash/UID
// first, then $top/.Trash-UID; with neither, nothing is deleted.
TEST_F(FreedesktopTrash, AVolumeTrashThatAnotherUserCouldReadIsNeverUsed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to make folders as another user (\"nobody\")";
    chmod(root_.c_str(), 0755);
    if (!Unprivileged::reaches(root_))
        GTEST_SKIP() << "user nobody cannot enter the temporary folder " << root_;
    const std::string uid = std::to_string(geteuid());
    const auto asNobody = [](const std::string& folder) {
        Unprivileged nobody;
        ASSERT_EQ(mkdir(folder.c_str(), 0777), 0) << folder;
        ASSERT_EQ(chmod(folder.c_str(), 0777), 0) << folder;
    };
    struct Case {
        const char* what;
        std::function<void(const std::string& volume)> prepare;
        const char* usedTrash;  // below the volume; none: refused
    };
    const std::string shared = ".Trash/" + uid;
    const std::string own = ".Trash-" + uid;
    const auto sharedTrash = [](const std::string& volume) {
        mkdir((volume + "/.Trash").c_str(), 0700);
        chmod((volume + "/.Trash").c_str(), 01777);
    };
    const Case cases[] = {
        {"the shared trash's folder of the user's own", sharedTrash, shared.c_str()},
        {"the shared trash's folder made by another user",
         [&](const std::string& volume) {
             sharedTrash(volume);
             asNobody(volume + "/" + shared);
         },
         own.c_str()},
        {"the shared trash's folder of the user's own but open to others",
         [&](const std::string& volume) {
             sharedTrash(volume);
             mkdir((volume + "/" + shared).c_str(), 0755);
         },
         own.c_str()},
        {"both made by another user",
         [&](const std::string& volume) {
             sharedTrash(volume);
             asNobody(volume + "/" + shared);
             asNobody(volume + "/" + own);
         },
         nullptr},
        {"no shared trash and the own one made by another user",
         [&](const std::string& volume) { asNobody(volume + "/" + own); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string volume = tree_.folder(std::string("volume ") + std::to_string(&c - cases));
        const std::unique_ptr<ScratchMount> mounted = ScratchMount::tmpfs(volume, "1777");
        if (!mounted)
            GTEST_SKIP() << ScratchMount::failureReason();
        c.prepare(volume);
        const std::string secret = tree_.file(volume.substr(root_.size() + 1) + "/private/secret", "mine");
        chmod((volume + "/private").c_str(), 0700);

        std::string error;
        const TrashOutcome outcome = moveToFreedesktopTrash(below(volume, secret), trash_, error);
        if (!c.usedTrash) {
            EXPECT_EQ(outcome, TrashOutcome::Failed);
            EXPECT_NE(error.find("keinen sicheren Papierkorb"), std::string::npos) << error;
            EXPECT_NE(error.find("gehört einem anderen Benutzer"), std::string::npos) << error;
            EXPECT_EQ(readFile(secret), "mine");
            EXPECT_FALSE(exists(volume + "/" + own + "/files") || exists(volume + "/" + shared + "/files"));
            continue;
        }
        ASSERT_EQ(outcome, TrashOutcome::Moved) << error;
        const std::string used = volume + "/" + c.usedTrash;
        EXPECT_EQ(readFile(used + "/files/secret"), "mine");
        EXPECT_EQ(infoOf(used + "/info/secret.trashinfo").first, "private/secret");
        struct stat st {};
        ASSERT_EQ(stat(used.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, geteuid());
        EXPECT_EQ(st.st_mode & 077, 0u);
        if (std::string(c.usedTrash) == own) {
            EXPECT_FALSE(exists(volume + "/" + shared + "/files")) << "nothing is made in the other one";
        }
    }
}

// What is mounted somewhere cannot be moved from there: it is refused before any trash is looked
// for, so none is made on the file system it is mounted on.
TEST_F(FreedesktopTrash, AMountPointIsRefusedBeforeATrashIsMade)
{
    const std::string data = tree_.folder("data");
    const std::string volume = tree_.folder("data/volume");
    const std::unique_ptr<ScratchMount> tmpfs = ScratchMount::tmpfs(volume);
    if (!tmpfs)
        GTEST_SKIP() << ScratchMount::failureReason();
    tree_.file("data/volume/inside", "on the volume");
    tree_.file("data/source/file", "bound");
    const std::string bound = tree_.folder("data/bound");
    const std::unique_ptr<ScratchMount> bind = ScratchMount::bind(data + "/source", bound);
    ASSERT_TRUE(bind) << ScratchMount::failureReason();

    for (const std::string& mountPoint : {volume, bound}) {
        std::string error;
        EXPECT_EQ(move(mountPoint, error), TrashOutcome::Failed) << mountPoint;
        EXPECT_NE(error.find("eingehängt"), std::string::npos) << error;
        EXPECT_NE(error.find(mountPoint), std::string::npos) << error;
    }
    EXPECT_EQ(readFile(volume + "/inside"), "on the volume");
    EXPECT_EQ(readFile(bound + "/file"), "bound");
    EXPECT_TRUE(trashFoldersIn(data).empty());
    EXPECT_TRUE(trashFoldersIn(root_).empty());
    EXPECT_FALSE(exists(trash_));
}

// A folder below the start folder that another user swaps for a link after the scan ends the
// move; the start folder itself may be reached through a link, as the user chose it.
TEST_F(FreedesktopTrash, AFolderOnTheWaySwappedForALinkEndsTheMove)
{
    const std::string start = tree_.folder("shared");
    const std::string victim = tree_.file("home/notes.txt", "the user's own");
    for (const bool openat2 : {true, false}) {
        SCOPED_TRACE(openat2 ? "openat2" : "one folder at a time");
        posix::useOpenat2(openat2);
        tree_.file("shared/h/notes.txt", "another user's");
        const ObjectBeneath found = below(start, start + "/h/notes.txt");
        ASSERT_EQ(rename((start + "/h").c_str(), tree_.path("was h").c_str()), 0);
        ASSERT_EQ(symlink(tree_.path("home").c_str(), (start + "/h").c_str()), 0);

        std::string error;
        EXPECT_EQ(moveToFreedesktopTrash(found, trash_, error), TrashOutcome::Failed);
        EXPECT_NE(error.find("symbolische Verknüpfung"), std::string::npos) << error;
        EXPECT_NE(error.find(start + "/h"), std::string::npos) << error;
        EXPECT_EQ(readFile(victim), "the user's own");
        EXPECT_FALSE(exists(trash_ + "/files/notes.txt"));

        unlink((start + "/h").c_str());
        std::filesystem::remove_all(tree_.path("was h"));
    }
    posix::useOpenat2(true);

    const std::string link = tree_.path("link to shared");
    ASSERT_EQ(symlink(start.c_str(), link.c_str()), 0);
    tree_.file("shared/sub/file", "f");
    std::string error;
    EXPECT_EQ(moveToFreedesktopTrash(below(link, link + "/sub/file"), trash_, error), TrashOutcome::Moved)
        << error;
    EXPECT_EQ(infoOf(trash_ + "/info/file.trashinfo").first, start + "/sub/file");
}

}  // namespace

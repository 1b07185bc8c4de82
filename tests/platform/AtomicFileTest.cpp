// A file put in place only when whole, with nothing but the standard library around it, so the
// same test runs for the POSIX and the Win32 implementation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "platform/AtomicFile.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so the NUL and CR compare byte for byte.
std::string contentOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class AtomicFileTest : public ::testing::Test {
protected:
    // Each test gets a folder with a random number in its name, cleared first if it exists;
    // source.txt is the file copied from and old.txt the existing target.
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("qenads-atomic-" + std::to_string(std::random_device()()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        std::ofstream(folder_ / "source.txt") << "source";
        std::ofstream(folder_ / "old.txt") << "old";
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string path(const char* name) const { return (folder_ / name).string(); }
    // Lists every entry, so a test can show that no temporary file stays behind.
    std::set<std::string> names() const
    {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(folder_))
            out.insert(e.path().filename().string());
        return out;
    }
    // Saves "new" with a NUL and a line end, which must arrive unchanged.
    bool save(const std::string& target, bool replace, std::string& error) const
    {
        static const unsigned char bytes[] = {'n', 'e', 'w', '\n', 0, '\r'};
        platform::AtomicFile file;
        // The && chain stops at the first failed step, leaving that step's reason in error.
        return file.create(target, replace, path("source.txt"), platform::EveryonesFile, error)
               && file.write(bytes, error) && file.commit(error);
    }

    fs::path folder_;
};

// The length is given because the text holds a NUL, which would otherwise end the string after
// four characters.
const std::string newBytes("new\n\0\r", 6);

// Without replace an existing target is refused and left as it was; with replace it takes the new
// bytes. Afterwards only the three named files are in the folder.
TEST_F(AtomicFileTest, PutsTheWholeFileInPlaceAndReplacesOnlyWhenAllowed)
{
    std::string error;
    EXPECT_TRUE(save(path("new.bin"), false, error)) << error;
    EXPECT_EQ(contentOf(path("new.bin")), newBytes);

    EXPECT_FALSE(save(path("old.txt"), false, error));
    EXPECT_EQ(error, "Die Datei gibt es schon");
    EXPECT_EQ(contentOf(path("old.txt")), "old");
    EXPECT_TRUE(save(path("old.txt"), true, error)) << error;
    EXPECT_EQ(contentOf(path("old.txt")), newBytes);

    EXPECT_EQ(names(), (std::set<std::string>{"source.txt", "old.txt", "new.bin"}));
}

// The source is refused even with replace, as is a folder; a target in a missing folder fails with
// some message.
TEST_F(AtomicFileTest, RefusesTheProtectedFileAFolderAndAMissingFolder)
{
    std::string error;
    EXPECT_FALSE(save(path("source.txt"), true, error));
    EXPECT_EQ(error, "Das Ziel ist die Datei, aus der kopiert wird");
    EXPECT_EQ(contentOf(path("source.txt")), "source");
    fs::create_directory(folder_ / "sub");
    EXPECT_FALSE(save(path("sub"), true, error));
    EXPECT_EQ(error, "Das Ziel ist ein Ordner");
    EXPECT_FALSE(save((folder_ / "missing" / "x.bin").string(), false, error));
    EXPECT_FALSE(error.empty());
    // Asked before any question to the user: the same refusals, none for another file or a new name.
    const std::string source = path("source.txt");
    EXPECT_EQ(platform::targetRefusal(source, source), "Das Ziel ist die Datei, aus der kopiert wird");
    EXPECT_EQ(platform::targetRefusal(path("sub"), source), "Das Ziel ist ein Ordner");
    EXPECT_EQ(platform::targetRefusal(path("old.txt"), source), "");
    EXPECT_EQ(platform::targetRefusal(path("new.txt"), source), "");
    // None of the refusals made a file.
    EXPECT_EQ(names(), (std::set<std::string>{"source.txt", "old.txt", "sub"}));
}

// The file is written but goes out of scope without commit; the folder then holds only the two
// files from SetUp.
TEST_F(AtomicFileTest, AFileNeverCommittedLeavesNothing)
{
    {
        platform::AtomicFile file;
        std::string error;
        ASSERT_TRUE(
            file.create(path("abandoned.bin"), false, path("source.txt"), platform::EveryonesFile, error))
            << error;
        const unsigned char byte = 'x';
        ASSERT_TRUE(file.write({&byte, 1}, error)) << error;
    }
    EXPECT_EQ(names(), (std::set<std::string>{"source.txt", "old.txt"}));
}

}  // namespace

// Who could put another file in place of a program: judged for folders and files of this user
// and of another, writable by others with and without the sticky bit, and behind links. The
// cases with two users run the judgement as an unprivileged user through setpriv, against files
// of a second unprivileged user, as one local user against another.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ReplaceablePath.h"

namespace {

using Reason = platform::ReplaceablePart::Reason;

constexpr uid_t Victim = 65534;  // the user whose folder action would start the program
constexpr uid_t Attacker = 65533;  // another local user, without an entry in the user database

// "reason<TAB>path" as the probe prints it, run as `uid`; the probe lies in `base`, where every
// user reaches it (the build may lie in a home that only root may enter).
std::string judgedAs(uid_t uid, const std::string& base, const std::string& path)
{
    const std::string command = "setpriv --reuid=" + std::to_string(uid) + " --regid=" + std::to_string(uid)
                                + " --clear-groups '" + base + "/probe' '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "<no probe>";
    std::string output;
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe) != nullptr)
        output += buffer.data();
    pclose(pipe);
    if (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

std::string line(Reason reason, const std::string& path)
{
    return std::to_string(static_cast<int>(reason)) + "\t" + path;
}

class TwoUsers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "acting as two other users needs root";
        if (std::system("command -v setpriv >/dev/null") != 0)
            GTEST_SKIP() << "setpriv is missing (Debian package util-linux)";
        // Both users must reach it: not below a home that only root may enter.
        char pattern[] = "/tmp/qenads-replaceable-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        base_ = pattern;
        ASSERT_EQ(chmod(base_.c_str(), 0755), 0);
        std::filesystem::copy_file(REPLACEABLE_PROBE, base_ + "/probe");
        ASSERT_EQ(chmod((base_ + "/probe").c_str(), 0755), 0);
    }
    std::string judgedAs(uid_t uid, const std::string& path) { return ::judgedAs(uid, base_, path); }
    void TearDown() override
    {
        if (!base_.empty())
            std::filesystem::remove_all(base_);
    }

    std::string folder(const std::string& name, uid_t owner, mode_t mode)
    {
        const std::string path = base_ + "/" + name;
        EXPECT_EQ(mkdir(path.c_str(), mode), 0) << path;
        EXPECT_EQ(chown(path.c_str(), owner, owner), 0);
        EXPECT_EQ(chmod(path.c_str(), mode), 0);
        return path;
    }
    std::string program(const std::string& name, uid_t owner)
    {
        const std::string path = base_ + "/" + name;
        FILE* file = fopen(path.c_str(), "w");
        EXPECT_NE(file, nullptr) << path;
        if (file)
            fclose(file);
        EXPECT_EQ(chown(path.c_str(), owner, owner), 0);
        EXPECT_EQ(chmod(path.c_str(), 0755), 0);
        return path;
    }
    std::string link(const std::string& name, const std::string& target, uid_t owner)
    {
        const std::string path = base_ + "/" + name;
        EXPECT_EQ(symlink(target.c_str(), path.c_str()), 0);
        EXPECT_EQ(lchown(path.c_str(), owner, owner), 0);
        return path;
    }

    std::string base_;
};

}  // namespace

TEST(ReplaceablePath, AProgramOfTheSystemIsNot)
{
    // Root's folders that only root may change; the link /bin → usr/bin on merged systems too.
    const platform::ReplaceablePart part = platform::replaceablePart("/bin/sh");
    EXPECT_EQ(part.reason, Reason::None) << part.path;
}

TEST(ReplaceablePath, AMissingFileCannotBeJudged)
{
    const platform::ReplaceablePart part = platform::replaceablePart("/nonexistent-qenads/qenADS");
    EXPECT_EQ(part.reason, Reason::CannotTell);
    EXPECT_EQ(part.path, "/nonexistent-qenads");
    EXPECT_FALSE(part.error.empty());
}

TEST_F(TwoUsers, EachUserJudgesForThemselves)
{
    folder("victim", Victim, 0755);
    const std::string own = program("victim/qenADS", Victim);
    folder("attacker", Attacker, 0755);
    const std::string foreign = program("attacker/qenADS", Attacker);
    folder("victim/shared", Victim, 0775);
    program("victim/shared/qenADS", Victim);
    folder("sticky", 0, 01777);
    program("sticky/qenADS", Victim);
    folder("victim/writable", Victim, 0755);
    const std::string writableFile = program("victim/writable/qenADS", Victim);
    ASSERT_EQ(chmod(writableFile.c_str(), 0757), 0);
    link("victim/program", "../attacker/qenADS", Victim);
    link("victim/tools", base_ + "/attacker", Victim);
    link("victim/back", "../victim/./../victim/qenADS", Victim);
    folder("closed", 0, 0700);
    program("closed/qenADS", Victim);

    struct Case {
        const char* path;  // below the base folder
        Reason reason;
        const char* judged;  // below the base folder; null: nothing below it
    };
    const Case cases[] = {
        {"victim/qenADS", Reason::None, nullptr},
        {"victim/back", Reason::None, nullptr},
        {"attacker/qenADS", Reason::OwnedByOther, "attacker/qenADS"},
        {"victim/program", Reason::OwnedByOther, "attacker/qenADS"},
        {"victim/tools/qenADS", Reason::OwnedByOther, "attacker/qenADS"},
        {"victim/shared/qenADS", Reason::WritableByOthers, "victim/shared"},
        {"sticky/qenADS", Reason::WritableByOthers, "sticky"},
        {"victim/writable/qenADS", Reason::WritableByOthers, "victim/writable/qenADS"},
        {"closed/qenADS", Reason::CannotTell, "closed/qenADS"},
    };
    for (const Case& c : cases) {
        const std::string answer = judgedAs(Victim, base_ + "/" + c.path);
        if (c.judged != nullptr) {
            EXPECT_EQ(answer, line(c.reason, base_ + "/" + c.judged)) << c.path;
        } else {
            // The folders above the test's own (a temporary folder) may count; nothing below it.
            EXPECT_EQ(answer.find(base_ + "/"), std::string::npos) << c.path << ": " << answer;
        }
    }
    // What is the victim's own is another user's to the attacker, and root's own to nobody.
    EXPECT_EQ(judgedAs(Attacker, own), line(Reason::OwnedByOther, own));
    EXPECT_EQ(judgedAs(Attacker, foreign).find(base_ + "/"), std::string::npos);
    EXPECT_EQ(platform::replaceablePart(own).path, own) << "root judging the victim's program";
    EXPECT_EQ(platform::replaceablePart(own).reason, Reason::OwnedByOther);
    EXPECT_EQ(judgedAs(Victim, "/bin/sh"), line(Reason::None, "")) << "the system's programs";
}

// The program's own path survives the replacement of its file while it runs.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/TempTree.h"

namespace {

// What a command prints on its standard output.
std::string outputOf(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    std::array<char, 256> chunk{};
    while (fgets(chunk.data(), chunk.size(), pipe))
        output += chunk.data();
    pclose(pipe);
    return output;
}

}  // namespace

TEST(ProgramInfo, PathIsTheOneTheProgramStartedFromAfterItsFileIsReplaced)
{
    // As a package manager upgrades a running program: the file goes, a new one takes its name.
    TempTree tree;
    const std::string program = tree.path("qen ADS");
    std::filesystem::copy_file(PROGRAM_PATH_PROBE, program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const std::string quoted = "'" + program + "'";
    EXPECT_EQ(outputOf(quoted + " " + quoted), program + "\nqen ADS\n");
}

// The command line of a Windows program arrives whole, whatever the system's ANSI code page.
#include <windows.h>
#include <gtest/gtest.h>

#include "support/WinProcess.h"

// The peer program, run in mode "arguments", writes each argument after the output path to that
// file, each followed by a line end. The list has non-ASCII text, an empty argument, quotes inside
// and backslashes at the end, which quoting and decoding must keep.
TEST(CommandLine, ArgumentsArriveAsUtf8WhateverTheCodePage)
{
    TempTree tree;
    const std::string output = tree.path("arguments");
    const std::vector<std::string> arguments = {"C:\\Grüße\\日本語 ü.txt", "", "say \"hi\"", "a\\\\b\\",
                                                "\xF0\x9F\x98\x80"};
    std::vector<std::string> command = {"arguments", output};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const winprocess::Result r =
        winprocess::run(winprocess::besideThisProgram(TEST_PEER), command, tree.root());
    ASSERT_EQ(r.exitCode, 0u);
    std::string expected;
    for (const std::string& argument : arguments)
        expected += argument + "\n";
    // On failure the message shows this machine's ANSI code page.
    EXPECT_EQ(winprocess::readText(temptree::wide(output)), expected)
        << "the peer runs in code page " << GetACP() << " here";
}

// Stands in for the program while a package upgrade replaces its file: puts another file in place
// of its own (argument 1), then prints the program path it knows and the bare name made from it.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "platform/ProgramInfo.h"
#include "tools/qenTools.h"

int main(int argc, char** argv)
{
    if (argc != 2 || std::remove(argv[1]) != 0)
        return 2;
    std::ofstream(argv[1]) << "the new version\n";
    const std::string path = platform::programFilePath();
    std::cout << path << '\n' << ExtractBareFileName(path) << '\n';
    return 0;
}

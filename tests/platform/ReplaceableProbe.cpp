// Judges a path as the user it runs as (the tests start it as other users through setpriv) and
// prints the answer of platform::replaceablePart: the reason's number, a tab and the path in
// question.
#include <iostream>

#include "platform/ReplaceablePath.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const platform::ReplaceablePart part = platform::replaceablePart(argv[1]);
    std::cout << static_cast<int>(part.reason) << '\t' << part.path << '\n';
    return 0;
}

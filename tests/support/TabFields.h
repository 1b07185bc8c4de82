// The fields of one line of qenads-cli's text output, which separates them by tabs.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> tabFields(const std::string& line)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        out.push_back(line.substr(start, tab - start));
    out.push_back(line.substr(start));
    return out;
}

// Running shell commands from a test (mkntfs, ntfs-3g, The Sleuth Kit, sha256sum) and the bits
// tests make their inputs from.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <random>
#include <string>

// `text` as one word for sh, whatever it holds.
inline std::string shellQuoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A command's standard output (its error output joined in when `withErrors`); its exit status in
// `status`, -1 when it did not exit.
inline std::string shell(const std::string& command, int* status = nullptr, bool withErrors = false)
{
    FILE* pipe = popen(("(" + command + (withErrors ? ") 2>&1" : ") 2>/dev/null")).c_str(), "r");
    std::string out;
    if (!pipe)
        return out;
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    const int code = pclose(pipe);
    if (status)
        *status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    return out;
}

// The SHA-256 of a file, to tell that nothing changed it.
inline std::string checksum(const std::string& file)
{
    return shell("sha256sum " + shellQuoted(file)).substr(0, 64);
}

// `size` bytes of noise, the same for the same seed.
inline std::string randomBytes(size_t size, unsigned seed)
{
    std::string out(size, '\0');
    std::mt19937 random(seed);
    for (char& c : out)
        c = static_cast<char>(random());
    return out;
}

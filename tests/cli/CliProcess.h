// Runs the real qenads-cli binary with its output in files, and builds the trees it scans: real
// files and folders with real `user.` attributes in a temporary folder.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace clitest {

struct RunResult {
    int exitCode = -1;  // minus the signal number when a signal ended the program
    std::string out;
    std::string err;
    std::vector<std::string> outLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

inline std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The environment with TZ=UTC, so that date texts do not depend on the machine's zone, and
// without the variables that choose the language: the program speaks German, as the tests
// expect, whatever language the machine running them uses. `extra` is added ("LANG=...").
inline std::vector<std::string> childEnvironment(const std::vector<std::string>& extra = {})
{
    const auto chosenHere = [](std::string_view variable) {
        for (std::string_view name : {"TZ=", "LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG="})
            if (variable.starts_with(name))
                return true;
        return false;
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!chosenHere(*e))
            env.emplace_back(*e);
    env.emplace_back("TZ=UTC");
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

inline std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& t : texts)
        pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts the binary with stdout to `outPath` and stderr to `errPath` (both opened with O_NOCTTY,
// so a terminal given as stderr does not become the child's controlling terminal). With
// `asUser`, the program runs under that user and group id (the caller must be root); `program`
// is then a copy that user can reach.
inline pid_t startCli(const std::vector<std::string>& args, const std::string& outPath,
                      const std::string& errPath, std::optional<uid_t> asUser = std::nullopt,
                      const std::string& program = QENADS_CLI,
                      const std::vector<std::string>& extraEnvironment = {})
{
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = childEnvironment(extraEnvironment);
    std::vector<char*> argp = pointersTo(argv), envp = pointersTo(env);
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0600);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(125);
        if (asUser
            && (setgroups(0, nullptr) != 0 || setresgid(*asUser, *asUser, *asUser) != 0
                || setresuid(*asUser, *asUser, *asUser) != 0))
            _exit(125);
        execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    return pid;
}

inline int waitForExit(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// A temporary folder: `tree` is what the tests scan, the program's output files lie beside it.
class TempTree {
public:
    TempTree()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qenads-cli-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        base_ = pattern;
        tree = base_ + "/tree";
        std::filesystem::create_directory(tree);
    }
    ~TempTree()
    {
        for (const auto& undo : cleanups_)
            undo();
        std::error_code ignored;
        std::filesystem::remove_all(base_, ignored);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // Whether `user.` attributes can be written here.
    bool supportsUserAttributes() const
    {
        return setxattr(tree.c_str(), "user.qenads-probe", "1", 1, 0) == 0
               && removexattr(tree.c_str(), "user.qenads-probe") == 0;
    }

    // Creates the file (and its folders) below the tree; returns its full path.
    std::string file(const std::string& relative, const std::string& content = {})
    {
        const std::string path = tree + "/" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::string folder(const std::string& relative)
    {
        const std::string path = tree + "/" + relative;
        std::filesystem::create_directories(path);
        return path;
    }
    // Sets the attribute named exactly `attribute` (with its "user." prefix).
    static void attribute(const std::string& path, const std::string& attribute, const std::string& value)
    {
        if (setxattr(path.c_str(), attribute.c_str(), value.data(), value.size(), 0) != 0)
            throw std::runtime_error("setxattr " + attribute + " on " + path + " failed");
    }
    static bool hasAttribute(const std::string& path, const std::string& attribute)
    {
        return getxattr(path.c_str(), attribute.c_str(), nullptr, 0) >= 0;
    }
    // Runs once the test ends, before the folder is removed.
    void onCleanup(std::function<void()> undo) { cleanups_.push_back(std::move(undo)); }

    RunResult run(const std::vector<std::string>& args, std::optional<uid_t> asUser = std::nullopt) const
    {
        const std::string outPath = base_ + "/stdout", errPath = base_ + "/stderr";
        RunResult result;
        result.exitCode = waitForExit(
            startCli(args, outPath, errPath, asUser, asUser ? userCopy_ : QENADS_CLI, languageEnvironment));
        result.out = readWholeFile(outPath);
        result.err = readWholeFile(errPath);
        return result;
    }

    // Makes a copy of the program that `user` can start, for runs under that user: the build
    // folder may lie where others cannot enter (a checkout in root's 0700 home). False, with the
    // reason, when the temporary folder itself is out of that user's reach.
    bool prepareRunAs(uid_t user, std::string& reason)
    {
        chmod(base_.c_str(), 0755);
        for (std::filesystem::path p = base_; p != p.parent_path(); p = p.parent_path()) {
            struct stat st;
            if (stat(p.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) {
                reason = "the temporary folder " + base_ + " lies in " + p.string() + ", which user "
                         + std::to_string(user) + " cannot enter";
                return false;
            }
        }
        userCopy_ = base_ + "/qenads-cli";
        std::filesystem::copy_file(QENADS_CLI, userCopy_, std::filesystem::copy_options::overwrite_existing);
        chmod(userCopy_.c_str(), 0755);
        return true;
    }

    const std::string& base() const { return base_; }
    std::string tree;
    std::vector<std::string> languageEnvironment;  // for the runs: "LANG=en_US.UTF-8", ...

private:
    std::string base_;
    std::string userCopy_;
    std::vector<std::function<void()>> cleanups_;
};

}  // namespace clitest

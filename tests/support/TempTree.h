// A temporary folder for tests that build real files with real `user.` attributes, removed with
// everything in it when the test ends.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

class TempTree {
public:
    TempTree()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qenads-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
    }
    ~TempTree()
    {
        std::error_code ignored;
        // Lift read-only modes first, so that everything can go.
        for (auto it = std::filesystem::recursive_directory_iterator(root_, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
            if (!it->is_symlink())
                chmod(it->path().c_str(), 0755);
        std::filesystem::remove_all(root_, ignored);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& root() const { return root_; }
    std::string path(const std::string& relative) const { return root_ + "/" + relative; }

    std::string file(const std::string& relative, const std::string& content = {}) const
    {
        const std::string p = path(relative);
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
            throw std::runtime_error("cannot write " + p);
        close(fd);
        return p;
    }
    std::string folder(const std::string& relative) const
    {
        const std::string p = path(relative);
        std::filesystem::create_directories(p);
        return p;
    }
    static void attribute(const std::string& path, const std::string& name, const std::string& value)
    {
        if (lsetxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) != 0)
            throw std::runtime_error("cannot set " + name + " on " + path);
    }

private:
    std::string root_;
};

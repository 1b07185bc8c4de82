// A temporary folder for tests that build real trees, removed with everything in it when the test
// ends. POSIX: files with real `user.` attributes. Windows: files, folders and NTFS named streams
// written through the wide API, so names of any script and paths beyond MAX_PATH work.
// Paths given to it are relative and use "/"; the paths it returns use the platform's separator.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#ifdef _WIN32

namespace temptree {

inline std::wstring wide(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

inline std::string utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

// Why a test that needs named streams skips on a volume without them (Wine has none).
inline const char* const NoNamedStreams = "the volume has no named streams (FILE_NAMED_STREAMS is not set)";

// The \\?\ form of an absolute path, which takes any length; made here rather than by the code
// under test.
inline std::wstring longPath(const std::string& path) { return L"\\\\?\\" + wide(path); }

inline void removeTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L"\\" + name;
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            // A link or junction goes itself; what it points to stays.
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                removeTree(path);
            else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveDirectoryW(path.c_str());
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(folder.c_str());
}

}  // namespace temptree

class TempTree {
public:
    TempTree()
    {
        wchar_t temp[MAX_PATH + 1];
        const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        if (length == 0 || length > MAX_PATH)
            throw std::runtime_error("no temporary folder");
        std::wstring base(temp, length);
        if (base.back() == L'\\')
            base.pop_back();
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            const std::wstring candidate = base + L"\\qenads-test-" + std::to_wstring(GetCurrentProcessId())
                                           + L"-" + std::to_wstring(GetTickCount() + attempt);
            if (CreateDirectoryW(candidate.c_str(), nullptr)) {
                root_ = temptree::utf8(candidate);
                return;
            }
        }
        throw std::runtime_error("cannot make a temporary folder");
    }
    ~TempTree() { temptree::removeTree(temptree::longPath(root_)); }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& root() const { return root_; }
    std::string path(const std::string& relative) const
    {
        std::string p = root_ + "\\" + relative;
        for (char& c : p)
            if (c == '/')
                c = '\\';
        return p;
    }

    std::string file(const std::string& relative, const std::string& content = {}) const
    {
        const std::string p = path(relative);
        makeParents(p);
        write(p, content);
        return p;
    }
    std::string folder(const std::string& relative) const
    {
        const std::string p = path(relative);
        makeParents(p + "\\x");
        return p;
    }

    // Writes the named stream `name` (without ":" and ":$DATA") of a file or folder. Where the
    // volume has no named streams, Windows refuses; Wine makes a file of that name instead, so
    // a test asks hasNamedStreams() first.
    static void stream(const std::string& object, const std::string& name, const std::string& value)
    {
        write(object + ":" + name, value);
    }
    // Whether the tree's volume keeps named streams (FILE_NAMED_STREAMS).
    bool hasNamedStreams() const
    {
        const std::wstring drive = temptree::wide(root_.substr(0, 3));
        DWORD flags = 0;
        return GetVolumeInformationW(drive.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)
               && (flags & FILE_NAMED_STREAMS);
    }

    static void setAttributes(const std::string& path, DWORD attributes)
    {
        if (!SetFileAttributesW(temptree::longPath(path).c_str(), attributes))
            throw std::runtime_error("cannot set the attributes of " + path);
    }
    // The last-write time as a local date and time.
    static void setLocalWriteTime(const std::string& path, const SYSTEMTIME& local)
    {
        FILETIME localTime;
        FILETIME utc;
        const HANDLE file = CreateFileW(temptree::longPath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        const bool ok = file != INVALID_HANDLE_VALUE && SystemTimeToFileTime(&local, &localTime)
                        && LocalFileTimeToFileTime(&localTime, &utc)
                        && SetFileTime(file, nullptr, nullptr, &utc);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        if (!ok)
            throw std::runtime_error("cannot set the time of " + path);
    }
    // A file of `size` bytes without writing them: sparse where the volume can keep it so.
    static void resize(const std::string& path, uint64_t size)
    {
        const HANDLE file = CreateFileW(temptree::longPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD unused = 0;
        DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused, nullptr);
        LARGE_INTEGER end;
        end.QuadPart = static_cast<LONGLONG>(size);
        const bool ok = file != INVALID_HANDLE_VALUE && SetFilePointerEx(file, end, nullptr, FILE_BEGIN)
                        && SetEndOfFile(file);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        if (!ok)
            throw std::runtime_error("cannot resize " + path);
    }

    // Writes `content` at `offset` of an existing file.
    static void writeAt(const std::string& path, uint64_t offset, const std::string& content)
    {
        const HANDLE file = CreateFileW(temptree::longPath(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(offset);
        DWORD written = 0;
        const bool ok =
            file != INVALID_HANDLE_VALUE && SetFilePointerEx(file, at, nullptr, FILE_BEGIN)
            && WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr)
            && written == content.size();
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        if (!ok)
            throw std::runtime_error("cannot write into " + path);
    }

    static void write(const std::string& path, const std::string& content)
    {
        const HANDLE file = CreateFileW(temptree::longPath(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        const bool ok =
            file != INVALID_HANDLE_VALUE
            && WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr)
            && written == content.size();
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        if (!ok)
            throw std::runtime_error("cannot write " + path);
    }

private:
    // Makes every folder of `path` below the root that is missing.
    void makeParents(const std::string& path) const
    {
        for (size_t at = path.find('\\', root_.size() + 1); at != std::string::npos;
             at = path.find('\\', at + 1)) {
            const std::wstring folder = temptree::longPath(path.substr(0, at));
            if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
                throw std::runtime_error("cannot make " + path.substr(0, at));
        }
    }

    std::string root_;
};

// A file held open by the test as another program would hold it: with `access`, sharing only
// `share` with others.
class HeldOpen {
public:
    HeldOpen(const std::string& path, DWORD access, DWORD share)
        : handle_(CreateFileW(temptree::longPath(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr))
    {
        if (handle_ == INVALID_HANDLE_VALUE)
            throw std::runtime_error("cannot open " + path);
    }
    ~HeldOpen() { CloseHandle(handle_); }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

private:
    HANDLE handle_;
};

#else  // POSIX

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

#endif

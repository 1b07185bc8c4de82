/*
 * Writes a file on Windows by creating a temporary file with a unique name in the target's folder,
 * writing into it, flushing it, and renaming it onto the target with MoveFileExW. The calls go in
 * this order: create, then write any number of times, then commit. The destructor closes a handle
 * still open and deletes a temporary file that was not put in place. The target is checked both in
 * create and again in commit. It is refused when it is a folder or the same file as the protected
 * object, or when it exists and replaceExisting is false. targetRefusal applies only the first two
 * checks.
 */
#include "platform/AtomicFile.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "platform/FileSystem.h"
#include "platform/Translation.h"
#include "platform/win32/ErrorText.h"
#include "platform/win32/Handle.h"
#include "platform/win32/WidePath.h"

namespace platform {

using win32::systemMessage;
using win32::UniqueHandle;

namespace {

// The object at `path` itself, never what a link there names.
bool identityOf(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info)
{
    const UniqueHandle object(win32::openWithoutFollowing(path, FILE_READ_ATTRIBUTES));
    return object && GetFileInformationByHandle(object.get(), &info);
}

// Why the object `existing` may never be replaced by a copy of `protectedObject`; empty when it may.
std::string refusalOf(const BY_HANDLE_FILE_INFORMATION& existing, const std::wstring& protectedObject)
{
    BY_HANDLE_FILE_INFORMATION source;
    if (existing.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return translated("Das Ziel ist ein Ordner");
    // Compares the identity information from the handles rather than the path text.
    if (identityOf(protectedObject, source) && win32::sameFile(existing, source))
        return translated("Das Ziel ist die Datei, aus der kopiert wird");
    return {};
}

}  // namespace

std::string targetRefusal(const std::string& target, const std::string& protectedObject)
{
    BY_HANDLE_FILE_INFORMATION existing;
    // A target that cannot be opened, such as one that does not exist yet, is no reason to refuse.
    if (!identityOf(win32::widePath(target), existing))
        return {};
    return refusalOf(existing, win32::widePath(withoutTrailingSeparator(protectedObject)));
}

struct AtomicFile::State {
    HANDLE file = INVALID_HANDLE_VALUE;
    std::wstring target;
    std::wstring temporary;  // empty once put in place
    bool replaceExisting = false;
    std::wstring protectedObject;

    std::string targetProblem() const
    {
        BY_HANDLE_FILE_INFORMATION existing;
        if (!identityOf(target, existing))
            return {};
        if (std::string refusal = refusalOf(existing, protectedObject); !refusal.empty())
            return refusal;
        return replaceExisting ? std::string() : translated("Die Datei gibt es schon");
    }
};

AtomicFile::AtomicFile() : state_(std::make_unique<State>()) {}

AtomicFile::~AtomicFile()
{
    if (state_->file != INVALID_HANDLE_VALUE)
        CloseHandle(state_->file);
    if (!state_->temporary.empty())
        DeleteFileW(state_->temporary.c_str());
}

// The unnamed unsigned parameter is not used here.
bool AtomicFile::create(const std::string& target, bool replaceExisting, const std::string& protectedObject,
                        unsigned, std::string& error)
{
    State& s = *state_;
    s.target = win32::widePath(target);
    s.replaceExisting = replaceExisting;
    s.protectedObject = win32::widePath(withoutTrailingSeparator(protectedObject));
    // Both separators are accepted. A path with neither is refused, so the temporary file always
    // has a folder to go in: "C:\out\a.txt" gives the name "a.txt" and the folder "C:\out\".
    const size_t separator = s.target.find_last_of(L"\\/");
    const std::wstring name = separator == std::wstring::npos ? s.target : s.target.substr(separator + 1);
    if (separator == std::wstring::npos || name.empty() || name == L"." || name == L"..") {
        error = formatted("Kein Dateiname: %1", {target});
        return false;
    }
    // "file:stream" would write a stream of another file, which a rename cannot make.
    if (name.find(L':') != std::wstring::npos) {
        error = formatted("Das Ziel ist ein Stream, keine Datei: %1", {target});
        return false;
    }
    // Checked before anything is created, so a refusal leaves no temporary file behind.
    if (error = s.targetProblem(); !error.empty())
        return false;
    const std::wstring folder = s.target.substr(0, separator + 1);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t temporary[32];
        // CREATE_NEW fails with ERROR_FILE_EXISTS when a random name is already taken, which leads
        // to another try, up to 100 in all; any other error stops at once. Share mode 0 keeps
        // anyone else from opening the file while it is written.
        std::swprintf(temporary, 32, L".qenads-%08x.tmp", static_cast<unsigned>(random()));
        s.file = CreateFileW((folder + temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (s.file != INVALID_HANDLE_VALUE) {
            s.temporary = folder + temporary;
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    error = systemMessage(GetLastError());
    return false;
}

bool AtomicFile::write(std::span<const unsigned char> bytes, std::string& error)
{
    while (!bytes.empty()) {
        // WriteFile takes a DWORD count, so the bytes go in pieces of at most 1 GiB, and each pass
        // moves ahead by the bytes actually written.
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
        DWORD done = 0;
        if (!WriteFile(state_->file, bytes.data(), piece, &done, nullptr)) {
            error = systemMessage(GetLastError());
            return false;
        }
        bytes = bytes.subspan(done);
    }
    return true;
}

bool AtomicFile::commit(std::string& error)
{
    State& s = *state_;
    const bool flushed = FlushFileBuffers(s.file) != 0;
    // The error is read before CloseHandle can overwrite it. The handle is closed whatever
    // happens, so the file can be renamed and the destructor does not close it twice.
    const DWORD flushError = GetLastError();
    CloseHandle(s.file);
    s.file = INVALID_HANDLE_VALUE;
    if (!flushed) {
        error = systemMessage(flushError);
        return false;
    }
    // Checked again because the target may have appeared or changed while the data was written.
    if (error = s.targetProblem(); !error.empty())
        return false;
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (s.replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0);
    // Without MOVEFILE_REPLACE_EXISTING an existing target makes this fail. On any failure the
    // temporary file stays, and the destructor deletes it.
    if (!MoveFileExW(s.temporary.c_str(), s.target.c_str(), flags)) {
        const DWORD code = GetLastError();
        error = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS
                    ? translated("Die Datei gibt es schon")
                    : systemMessage(code);
        return false;
    }
    // The temporary name no longer exists, so clearing it keeps the destructor from deleting
    // anything.
    s.temporary.clear();
    return true;
}

}  // namespace platform

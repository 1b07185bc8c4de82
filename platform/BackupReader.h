// An object's streams in the backup stream format: for each stream a 20-byte header
// (WIN32_STREAM_ID: id, attributes, 64-bit size, name length in bytes), the UTF-16 name, then the
// data. Windows reads it with BackupRead/BackupSeek. On POSIX it is served from the object's
// `user.` attributes, one stream each, with the id 4 (alternate data) and the NTFS raw name
// ":NAME:$DATA"; there is no header for the main data there. A stream in Samba's spelling has the
// size a client of the share sees (without the NUL Samba keeps after the data). The attribute
// interface reads at most 64 KiB of a value; a file system that holds larger ones (ntfs-3g through
// FUSE) tells their size as 64 KiB at most: such a stream's size is not known, only that it is
// above 64 KiB (sizeUnknown()).
#pragma once

#ifndef _WIN32
#include <sys/types.h>
#endif

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"
#ifndef _WIN32
#include "platform/posix/AttributeLister.h"
#endif

namespace platform {

// Where the stream enumerator reads the format from; the tests feed it hand-made bytes.
class BackupSource {
public:
    virtual ~BackupSource() = default;
    // Reads up to `size` bytes; the count read, 0 at the end or on an error.
    virtual uint32_t read(void* buffer, uint32_t size) = 0;
    // Skips up to `distance` bytes of the current stream's data, never past its end; how far it
    // moved.
    virtual uint64_t seek(uint64_t distance) = 0;
    // The name the platform keeps the stream under whose header and name were read last, where
    // that is not its raw name (POSIX: the `user.` attribute); empty otherwise.
    virtual std::string_view platformName() const { return {}; }
    // Whether the size in the header read last is not the stream's: the platform tells only that
    // it is above 64 KiB (POSIX, see above). Windows always knows.
    virtual bool sizeUnknown() const { return false; }
};

// Reads one object at a time; reuse one reader for many objects (it keeps its buffers).
class BackupReader final : public BackupSource {
public:
    BackupReader();
    ~BackupReader() override;
    BackupReader(const BackupReader&) = delete;
    BackupReader& operator=(const BackupReader&) = delete;

    // False when the object cannot be opened. An object without named streams opens and reads
    // nothing on POSIX. Files that other programs hold open, also for writing, are read (Windows
    // shares reading, writing and deleting).
    bool open(const ObjectRef& object);
    // Releases the backup context and the handle; open() and the destructor call it too.
    void close();
    // True when the object opened last is known to give no stream at all, without reading: on
    // POSIX it carries no stream attribute (most objects). Windows learns that only by reading.
    bool knownEmpty() const;
    // True when the object's list of streams could not be read whole: on POSIX its attribute
    // names take more than the 64 KiB the kernel lists. The streams are then those that can be
    // asked for by name (Zone.Identifier in both spellings, the xdg origin marks); others may
    // be there. Windows reads every header.
    bool listIncomplete() const;

    uint32_t read(void* buffer, uint32_t size) override;
    uint64_t seek(uint64_t distance) override;
    std::string_view platformName() const override;
    bool sizeUnknown() const override;

    // The DOS attribute bits a file server keeps beside the streams (POSIX: Samba's
    // `user.DOSATTRIB`), read only for an object that has a stream; nothing elsewhere.
    std::optional<uint32_t> dosAttributes() const;

private:
#ifdef _WIN32
    void* handle_ = nullptr;
    void* context_ = nullptr;
#else
    // The format as bytes: every header and name in order. Stream data is not served: a read
    // inside the data of a stream returns 0, and seek() skips it.
    std::vector<unsigned char> headers_;
    struct Stream {
        size_t end;  // offset in headers_ just past this stream's header and name
        uint64_t dataSize;
        std::string attribute;
        bool sizeUnknown;
    };
    std::vector<Stream> streams_;
    std::optional<uint32_t> dosAttributes_;
    bool listIncomplete_ = false;
    bool hasDosAttrib_ = false;
    std::unique_ptr<char[]> names_;  // scratch for the attribute list
    std::vector<unsigned char> value_;  // scratch for attribute values
    ssize_t listAttributes(const ObjectRef& object);
    // Adds the stream the attribute (NUL-terminated) stands for, if it is one and still there.
    void addAttribute(const ObjectRef& object, std::string_view attribute);
    // False when the attribute is gone; `size` is then unset, and meaningless with `unknown`.
    bool streamSize(const ObjectRef& object, const char* attribute, uint64_t& size, bool& unknown);
    const Stream* streamJustNamed() const;
    posix::AttributeLister lister_;
    size_t position_ = 0;  // in headers_
    size_t current_ = 0;  // index in streams_ of the header or data being read
    uint64_t dataLeft_ = 0;  // of the current stream, once its header is read
#endif
};

}  // namespace platform

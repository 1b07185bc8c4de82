// Reading and removing one named stream. A stream is addressed by its object (file or folder)
// and the exact name the platform listed it under (TStreamRecord::PlatformName), never a name
// guessed again from what is shown: on Windows the raw name such as ":Zone.Identifier:$DATA",
// which appended to the object's path is the stream path; on POSIX the `user.` attribute, in
// the spelling it was found in (`user.NAME` or Samba's `user.DosStream.NAME:$DATA`; the data of
// the latter is read as Samba's clients see it, without the NUL Samba stores after it). A WSL
// sidecar file stands for a stream under the name sidecarPlatformName gives (SidecarFile.h): it
// is read and removed as that file, never followed when it is a link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/ObjectBeneath.h"
#include "platform/Translation.h"

namespace platform {

enum class ReadResult {
    Ok,
    Truncated,  // the first `limit` bytes were read; the content is larger
    InUse,  // Windows: another program holds it open and shares no reading, or has locked it
    TooLarge,  // POSIX: a stream above 64 KiB, more than the attribute interface reads
    Failed,  // missing, unreadable, not a regular file, out of memory
};

// Why a stream of ReadResult::TooLarge cannot be read, in the user's words (German; `translated`
// gives it in the language in use).
inline constexpr const char* StreamTooLargeText = sourceText(
    "Der Stream ist größer als 64 KiB; so große Streams lassen sich über erweiterte Attribute nicht lesen");

// Whether there are bytes to use: all of them, or the first part.
inline bool readSucceeded(ReadResult result)
{
    return result == ReadResult::Ok || result == ReadResult::Truncated;
}

// Reads at most `limit` bytes of a regular file's content into `out`, never blocking on a FIFO
// or device.
ReadResult readFileContent(const std::string& path, std::vector<unsigned char>& out, size_t limit);

// Reads at most `limit` bytes of a named stream. On POSIX attribute values above 64 KiB cannot be
// read through the attribute interface: TooLarge. A name that is no named stream fails.
ReadResult readNamedStream(const std::string& objectPath, const std::string& platformName,
                           std::vector<unsigned char>& out, size_t limit);

// Takes the bytes of a stream piece by piece; false stops the copy (the sink has put its reason
// into the error text).
using ByteSink = std::function<bool(std::span<const unsigned char>)>;

// A named stream opened to copy its bytes whole: the object reached as deleteNamedStream reaches
// it. On Windows the stream is read in pieces while no other program may write it; on POSIX an
// attribute is read in one piece when it is opened, a sidecar file in pieces.
class StreamReader {
public:
    StreamReader();
    ~StreamReader();
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    // False, with the reason in `error`, when the stream cannot be read whole (on POSIX one above
    // 64 KiB, the most the attribute interface can read).
    bool open(const ObjectBeneath& object, const std::string& platformName, std::string& error);
    // Who may read the bytes where they are, as POSIX permission bits (07777): those of the object,
    // or of the sidecar file that holds them. 0666 on Windows, where a file's access comes from its
    // folder.
    unsigned permissions() const;
    // Hands the bytes to `sink`; false, with the reason in `error`, when a read fails or the sink
    // stops, which may then have had a part of them.
    bool copyTo(const ByteSink& sink, std::string& error);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Opens the stream and hands its bytes to `sink`, as StreamReader does.
bool copyNamedStream(const ObjectBeneath& object, const std::string& platformName, const ByteSink& sink,
                     std::string& error);

// Removes a named stream, never the object's main data. The object is resolved once, to a handle
// opened without following links (a link is refused, on POSIX on the way below the start folder
// too), and changed only through it. When the object is read-only (Windows: the read-only
// attribute; POSIX: the owner write bit is clear), that is lifted for the moment and restored
// afterwards; on POSIX only where the mode comes back exactly (a file whose setgid bit a mode
// change would drop stays as it is, and the removal fails). On failure `error` holds the reason
// in plain words.
bool deleteNamedStream(const ObjectBeneath& object, const std::string& platformName, std::string& error);

}  // namespace platform

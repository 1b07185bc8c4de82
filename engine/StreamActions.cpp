/*
 * Saves one stream of an entry to a file and removes or rereads an entry's streams. A stream is
 * read either from a directly read NTFS volume or through the platform's named-stream interface.
 * Saved copies go through AtomicFile, so the target only appears on commit, and a failed or
 * cut-short copy leaves no partial file. Out of memory becomes a translated error, and other
 * exceptions pass through.
 */
#include "engine/StreamActions.h"

#include <algorithm>
#include <new>

#include "engine/DirectVolume.h"
#include "engine/SidecarStreams.h"
#include "platform/AtomicFile.h"
#include "platform/NamedStream.h"
#include "platform/Translation.h"

namespace {

// A copy gives nobody more than the stream has where it is: the user who saves it may read and
// write it, group and others at most what they may do with what holds the stream (and the umask
// takes its share), so the stream of a private file stays private.
unsigned permissionsOfCopy(unsigned streamPermissions) { return 0600 | (streamPermissions & 0066); }

}  // namespace

// The stream is opened before the target is created, because its permissions decide the copy's.
// Commit runs only after every piece was written.
bool SaveStream(const platform::ObjectBeneath& object, const std::string& platformName,
                const std::string& target, bool replaceExisting, std::string& error)
{
    try {
        platform::StreamReader stream;
        if (!stream.open(object, platformName, error))
            return false;
        platform::AtomicFile file;
        if (!file.create(target, replaceExisting, object.path(), permissionsOfCopy(stream.permissions()),
                         error))
            return false;
        const auto write = [&](std::span<const unsigned char> bytes) { return file.write(bytes, error); };
        return stream.copyTo(write, error) && file.commit(error);
    } catch (const std::bad_alloc&) {
        error = platform::translated("Nicht genug Speicher");
        return false;
    }
}

bool SaveVolumeStream(const DirectVolume& volume, platform::ntfs::FileRef ref, const std::string& streamName,
                      const std::string& target, bool replaceExisting, std::string& error)
{
    // The stream is read in 1 MiB pieces, each at the offset reached so far; an empty piece ends
    // it. A 2.5 MiB stream takes pieces of 1, 1 and 0.5 MiB and then an empty one. The copy gets
    // 0600, since no permissions are taken from the volume here.
    constexpr size_t piece = 1 << 20;
    try {
        platform::AtomicFile file;
        if (!file.create(target, replaceExisting, volume.Reader->location().path, 0600, error))
            return false;
        std::vector<unsigned char> bytes;
        for (uint64_t offset = 0;; offset += bytes.size()) {
            if (volume.Reader->read(ref, streamName, offset, piece, bytes, error) != platform::ReadResult::Ok)
                return false;
            if (bytes.empty())
                break;
            if (!file.write(bytes, error))
                return false;
        }
        return file.commit(error);
    } catch (const std::bad_alloc&) {
        error = platform::translated("Nicht genug Speicher");
        return false;
    }
}

bool SaveEntryStream(const TFileObject& entry, const TStreamRecord& stream, const std::string& target,
                     bool replaceExisting, std::string& error)
{
    // A stream for which VolumeStreamName gives a name is read from the entry's volume; any other
    // goes through the file system.
    if (const std::optional<std::string> name = VolumeStreamName(entry, stream))
        return SaveVolumeStream(*entry.Volume, entry.VolumeRef, *name, target, replaceExisting, error);
    return SaveStream(entry.Object(), stream.PlatformName, target, replaceExisting, error);
}

std::string SaveTargetRefusal(const platform::ObjectBeneath& object, const std::string& target)
{
    return platform::targetRefusal(target, object.path());
}

bool RemoveStream(TFileObject& entry, const std::string& platformName, std::string& error)
{
    // A read-only entry is refused before anything is deleted.
    if (IsReadOnlyHere(entry)) {
        error = ReadOnlyVolumeNotice();
        return false;
    }
    const bool removed = platform::deleteNamedStream(entry.Object(), platformName, error);
    // Rereads whether or not the delete succeeded, so the list shows what is on disk either way.
    RereadStreams(entry);
    return removed;
}

void RereadStreams(TFileObject& entry)
{
    // Such an entry is listed again from its volume; an entry no longer found there shows no
    // streams.
    if (IsReadOnlyHere(entry)) {
        platform::ntfs::Entry now;
        std::string error;
        const bool found = entry.Volume->Reader->entry(entry.VolumeRef, now, error);
        entry.Streams = found ? VolumeStreamRecords(now.streams) : std::vector<TStreamRecord>();
        return;
    }
    // An entry that shows sidecar streams was found by a scan that looked for them.
    const bool withSidecars = std::any_of(entry.Streams.begin(), entry.Streams.end(), IsSidecarStream);
    TADSObject ads;
    const bool found = ReadStreamsOf(entry.ObjectPath(), withSidecars, ads);
    entry.Streams = found ? ads.Streams : std::vector<TStreamRecord>();
    // Counts as incomplete only when streams were found.
    entry.StreamsIncomplete = found && ads.ListIncomplete;
    // An entry on a volume gets the sizes of its large streams filled in from that volume.
    if (entry.Volume)
        CompleteLargeStreams(entry, entry.Volume);
}

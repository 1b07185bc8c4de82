// What the user does with one chosen stream of an entry: save its bytes to a file, or remove it.
#pragma once

#include <string>

#include "engine/DirectVolume.h"
#include "engine/mfsADS.h"
#include "platform/ObjectBeneath.h"

// Copies the exact bytes of the stream `platformName` of the object to `target`, whole or not at
// all: they are written to a temporary file beside the target, which takes the target's name
// only once every byte is in it, so a failure leaves no half file. The file gives group and others
// no more than the object does (on POSIX: a private file's stream is saved as 0600, whatever the
// umask would let others read). Never over the object itself;
// an existing target only with `replaceExisting`. A stream that cannot be read whole (on Linux
// one above 64 KiB) fails with the reason in `error`, as does an object that can only be reached
// through a link below its start folder.
bool SaveStream(const platform::ObjectBeneath& object, const std::string& platformName,
                const std::string& target, bool replaceExisting, std::string& error);
// SaveStream for a stream of a volume read directly (DirectVolume.h): the stream `streamName`
// ("" the unnamed data) of the object `ref`, read in pieces. The copy is private to the user
// (0600 less the umask), and never put over the image or device itself.
bool SaveVolumeStream(const DirectVolume& volume, platform::ntfs::FileRef ref, const std::string& streamName,
                      const std::string& target, bool replaceExisting, std::string& error);

// Saves a stream of a hit wherever it is read from: SaveVolumeStream where the volume serves it
// (VolumeStreamName), else SaveStream on the hit's object.
bool SaveEntryStream(const TFileObject& entry, const TStreamRecord& stream, const std::string& target,
                     bool replaceExisting, std::string& error);

// Why SaveStream can never write a stream of the object to `target`, whatever the user agrees
// to (the object itself or a folder is there); empty when it can. Asked before the user is asked
// whether to replace a file there.
std::string SaveTargetRefusal(const platform::ObjectBeneath& object, const std::string& target);

// Removes the entry's stream listed under `platformName`, and nothing else: the file's data and
// its other streams stay, a read-only state is lifted only for the moment, a link is refused (on
// the way below the scan's start folder too). Then the entry's streams are read again
// (RereadStreams), whether the removal worked or not. False, with the reason in `error`, when the
// stream could not be removed.
bool RemoveStream(TFileObject& entry, const std::string& platformName, std::string& error);

// Reads the entry's streams (and whether they are all there is) again from the disk, sidecar files
// too when it shows one, so that its row shows what is there now; an entry left without streams
// (or gone) has none.
void RereadStreams(TFileObject& entry);

// Windows shows every named stream of an NTFS volume through the backup interface, and this
// version carries no NTFS reader of its own: an image file or device given to be read directly
// is answered with that, and no volume is ever opened.
#include "platform/NtfsDirect.h"

#include "platform/Translation.h"

namespace platform::ntfs {

namespace {

std::string notInThisVersion(const std::string& path)
{
    return formatted("%1: NTFS-Abbilder und -Geräte direkt zu lesen, kann die Windows-Fassung nicht; hier "
                     "zeigt Windows die Streams eines eingebundenen Laufwerks selbst",
                     {path});
}

}  // namespace

bool findVolumes(const std::string& path, std::vector<VolumeLocation>& volumes, std::string& error)
{
    volumes.clear();
    error = notInThisVersion(path);
    return false;
}

std::vector<std::string> stateWarnings(const VolumeState&) { return {}; }

struct Volume::Impl {
    VolumeLocation location;
    VolumeFacts facts;
    VolumeState state;
};

Volume::Volume(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Volume::~Volume() = default;

std::shared_ptr<Volume> Volume::open(const VolumeLocation& location, std::string& error)
{
    error = notInThisVersion(location.path);
    return nullptr;
}

// No Volume is ever made here, so what follows is never reached; it answers as open does.
const VolumeLocation& Volume::location() const { return impl_->location; }
const VolumeFacts& Volume::facts() const { return impl_->facts; }
const VolumeState& Volume::state() const { return impl_->state; }

bool Volume::root(Entry&, std::string& error)
{
    error = notInThisVersion(impl_->location.path);
    return false;
}

bool Volume::lookup(std::string_view, Entry&, std::string& error)
{
    error = notInThisVersion(impl_->location.path);
    return false;
}

bool Volume::entry(FileRef, Entry&, std::string& error)
{
    error = notInThisVersion(impl_->location.path);
    return false;
}

bool Volume::list(FileRef, bool, std::vector<Entry>&, std::string& error)
{
    error = notInThisVersion(impl_->location.path);
    return false;
}

ReadResult Volume::read(FileRef, std::string_view, uint64_t, size_t, std::vector<unsigned char>& out,
                        std::string& error)
{
    out.clear();
    error = notInThisVersion(impl_->location.path);
    return ReadResult::Failed;
}

ReadResult Volume::readAll(FileRef, std::string_view, size_t, std::vector<unsigned char>& out,
                           std::string& error)
{
    out.clear();
    error = notInThisVersion(impl_->location.path);
    return ReadResult::Failed;
}

}  // namespace platform::ntfs

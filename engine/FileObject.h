// One entry of the result store: a file or folder that carries named streams, with what the
// result list shows of it (path, date, size, attributes, its streams) and how the actions reach it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ads.h"
#include "platform/NtfsDirect.h"
#include "platform/ObjectBeneath.h"

struct DirectVolume;

// A text of at most N characters kept inside its object; longer input is cut.
template <size_t N>
class ShortText {
public:
    ShortText() = default;
    ShortText(std::string_view s) { assign(s); }  // NOLINT: assigning text is the point
    void assign(std::string_view s)
    {
        len_ = static_cast<unsigned char>(s.size() < N ? s.size() : N);
        s.copy(chars_, len_);
    }
    std::string_view view() const { return {chars_, len_}; }
    std::string str() const { return std::string(view()); }
    bool empty() const { return len_ == 0; }

private:
    unsigned char len_ = 0;
    char chars_[N]{};
};

// "------  " with a, h, r, s, t, c in positions 1 to 6 for the attribute bits that are set.
std::string AttributeText(int32_t value);

class TFileObject {
public:
    TFileObject(std::string_view dateText, double date, int64_t size, std::string fileName, bool isFolder,
                int32_t attributes);

    // Attributes and their AttributeText.
    void SetAttrText(int32_t value);
    // The size and attribute texts, made when an entry is first shown; once made they stay. Only
    // these two are written, so that another thread may read the rest of a shared entry meanwhile.
    void MakeDisplayTexts();
    // Each stream as "Name (Size)", joined by blanks: the result list's streams column. A size
    // the platform cannot tell shows as UnknownStreamSizeText.
    std::string StreamsText() const;
    // The path to open or delete the object's streams by: FileName without the separator that
    // ends a folder's name (a root keeps it).
    std::string ObjectPath() const;
    // The object for the actions that change it: ObjectPath below the folder the scan started in
    // (an entry that no scan made knows none: only its own name is then never followed).
    platform::ObjectBeneath Object() const;

    double Date = 0;  // UnknownDate (DateValue.h) when the file's time is not known
    int64_t Size = 0;
    int32_t Attributes = 0;
    uint32_t StartFolderLength = 0;  // of FileName: the start folder of the scan that found it
    std::string FileName;  // a folder's ends with the separator
    ShortText<16> DateText;  // empty for an unknown date
    ShortText<26> SizeText;  // made on first display
    ShortText<8> AttrText;  // made on first display
    int32_t ImageIndex = -1;  // 0: folder image
    bool IsFolder = false;
    std::vector<TStreamRecord> Streams;
    // The object may carry more streams than these: its list could not be read whole
    // (TADSObject::ListIncomplete).
    bool StreamsIncomplete = false;
    // The volume the entry was read from directly, and its record there (DirectVolume.h); none for
    // an entry read through the file system alone.
    std::shared_ptr<const DirectVolume> Volume;
    platform::ntfs::FileRef VolumeRef;
};

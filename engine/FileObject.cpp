/*
 * Builds one result-store entry and the texts the result list shows of it: the attribute letters,
 * the dotted size, and the streams column joined from its records. The size and attribute texts
 * are filled lazily, so a text already made is kept. ObjectPath and Object give the path the
 * actions use, tied to the scan's start folder when one is known.
 */
#include "engine/FileObject.h"

#include "tools/qenTools.h"

// ImageIndex 0 picks the folder image for folders; files start at -1.
TFileObject::TFileObject(std::string_view dateText, double date, int64_t size, std::string fileName,
                         bool isFolder, int32_t attributes)
    : Date(date),
      Size(size),
      Attributes(attributes),
      FileName(std::move(fileName)),
      DateText(dateText),
      ImageIndex(isFolder ? 0 : -1),
      IsFolder(isFolder)
{}

std::string AttributeText(int32_t value)
{
    static constexpr struct {
        int32_t bit;
        char letter;
    } letters[] = {{32, 'a'}, {2, 'h'}, {1, 'r'}, {4, 's'}, {256, 't'}, {2048, 'c'}};
    // Each letter's index in the table is its position in the text. For example, 33 (bits 32 and
    // 1) gives "a-r---  ", and the two trailing blanks always stay.
    std::string text = "------  ";
    for (size_t i = 0; i < std::size(letters); ++i)
        if (value & letters[i].bit)
            text[i] = letters[i].letter;
    return text;
}

void TFileObject::SetAttrText(int32_t value)
{
    Attributes = value;
    AttrText.assign(AttributeText(value));
}

void TFileObject::MakeDisplayTexts()
{
    if (SizeText.empty())
        SizeText.assign(Int64ToDottedStr(Size));
    if (AttrText.empty())
        AttrText.assign(AttributeText(Attributes));
}

std::string TFileObject::StreamsText() const
{
    std::string text;
    for (const TStreamRecord& stream : Streams)
        text += stream.Name + " ("
                + (stream.SizeKnown() ? std::to_string(stream.Size) : UnknownStreamSizeText) + ") ";
    // Each stream adds a trailing blank. Trimming removes the outer blanks, and no streams gives
    // an empty text.
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string TFileObject::ObjectPath() const { return platform::withoutTrailingSeparator(FileName); }

platform::ObjectBeneath TFileObject::Object() const
{
    // A StartFolderLength of 0 means no scan made the entry, so the one-argument ObjectBeneath is
    // used.
    return StartFolderLength > 0 ? platform::ObjectBeneath(ObjectPath(), StartFolderLength)
                                 : platform::ObjectBeneath(ObjectPath());
}

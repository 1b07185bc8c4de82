// What a line of the stream list stands for: the entry it was made from, by its file name (which
// finds the entry in the store again after the list has been sorted), and the stream itself with
// the names it is read and removed by. Each line carries one, so nothing is parsed back from the
// line's text.
#pragma once

#include <QListWidgetItem>
#include <QMetaType>

#include <memory>
#include <optional>
#include <string>

#include "engine/mfsADS.h"

struct StreamLine {
    std::string FileName;  // TFileObject::FileName of the entry
    platform::ObjectBeneath Object;  // TFileObject::Object of the entry
    TStreamRecord Stream;
    // A copy of an entry whose streams may be read from its volume (TFileObject::Volume), which its
    // bytes are read through; none for an entry of the file system alone.
    std::shared_ptr<const TFileObject> VolumeEntry;
};

Q_DECLARE_METATYPE(StreamLine)

inline void setStreamLine(QListWidgetItem& item, const TFileObject& entry, const TStreamRecord& stream)
{
    std::shared_ptr<const TFileObject> volumeEntry;
    if (entry.Volume)
        volumeEntry = std::make_shared<const TFileObject>(entry);
    item.setData(Qt::UserRole, QVariant::fromValue(StreamLine{entry.FileName, entry.Object(), stream,
                                                              std::move(volumeEntry)}));
}

inline std::optional<StreamLine> streamLineOf(const QListWidgetItem* item)
{
    if (!item || !item->data(Qt::UserRole).canConvert<StreamLine>())
        return std::nullopt;
    return item->data(Qt::UserRole).value<StreamLine>();
}

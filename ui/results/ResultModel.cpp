#include "ui/results/ResultModel.h"

#include <unordered_map>

#include "engine/DateValue.h"
#include "platform/Translation.h"
#include "tools/EngineText.h"

namespace {

bool englishReader() { return platform::textLanguage() == platform::UserLanguage::English; }

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool startsWithUpperAscii(std::string_view text, std::string_view upperPrefix)
{
    if (text.size() < upperPrefix.size())
        return false;
    for (size_t i = 0; i < upperPrefix.size(); ++i)
        if (upperAscii(text[i]) != upperPrefix[i])
            return false;
    return true;
}

}  // namespace

ResultModel::ResultModel(QObject* parent) : QAbstractTableModel(parent), fileCaption_(tr("Dateien")) {}

ResultModel::~ResultModel() = default;

void ResultModel::setStore(std::unique_ptr<Tmfs> store)
{
    beginResetModel();
    store_ = std::move(store);
    rows_ = 0;
    endResetModel();
}

void ResultModel::setRowCount(int rows)
{
    const int count = store_ ? std::min(std::max(rows, 0), store_->Count()) : 0;
    if (count == rows_) {
        if (rows_ > 0)
            emit dataChanged(index(0, 0), index(rows_ - 1, ColumnCount - 1));
        return;
    }
    if (count > rows_) {  // entries added at the end: the rows shown so far stay as they are
        beginInsertRows(QModelIndex(), rows_, count - 1);
        rows_ = count;
        endInsertRows();
        return;
    }
    beginResetModel();
    rows_ = count;
    endResetModel();
}

void ResultModel::entryChanged(int row)
{
    if (row >= 0 && row < rows_)
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void ResultModel::removeEntries(const std::vector<int32_t>& rows)
{
    if (!store_ || rows.empty())
        return;
    // One row leaves alone, so that a selection on the others stays; many at once in one pass
    // over the store (row by row a million rows would take as many passes).
    if (rows.size() == 1) {
        const int row = rows.front();
        if (row < 0 || row >= rows_)
            return;
        beginRemoveRows(QModelIndex(), row, row);
        store_->DeleteIndexes({row});
        --rows_;
        endRemoveRows();
        return;
    }
    beginResetModel();
    store_->DeleteIndexes(rows);
    rows_ = store_->Count();
    endResetModel();
}

void ResultModel::setFileColumnCaption(const QString& caption)
{
    fileCaption_ = caption;
    emit headerDataChanged(Qt::Horizontal, ColName, ColName);
}

void ResultModel::showEntryCount()
{
    if (store_)
        setFileColumnCaption(
            tr("Dateien %1").arg(QString::fromStdString(platform::groupedNumber(store_->Count()))));
}

void ResultModel::sortByColumn(int column)
{
    sortAscending_ = (column == lastSortColumn_) ? !sortAscending_ : true;
    lastSortColumn_ = column;
    if (!store_)
        return;
    // Entries the store took in behind the model's back are sorted in with the rest: they get
    // their rows first, so that the sort itself moves rows and never adds any.
    if (rows_ != store_->Count())
        setRowCount(store_->Count());
    emit layoutAboutToBeChanged({}, VerticalSortHint);
    // The persistent indexes (the selection and the current row among them) stay with their
    // entries: an action on the selected rows after a sort must reach the entries the user chose.
    const QModelIndexList before = persistentIndexList();
    std::vector<const TFileObject*> entries;
    entries.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex& index : before)
        entries.push_back(&(*store_)[index.row()]);
    store_->SortBy(static_cast<unsigned>(column), sortAscending_);
    std::unordered_map<const TFileObject*, int> newRows;
    for (const TFileObject* entry : entries)
        newRows.emplace(entry, -1);
    size_t found = 0;
    for (int row = 0; row < rows_ && found < newRows.size(); ++row)
        if (const auto it = newRows.find(&(*store_)[row]); it != newRows.end()) {
            it->second = row;
            ++found;
        }
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(newRows.at(entries[static_cast<size_t>(i)]), before[i].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, VerticalSortHint);
}

int ResultModel::findRowByPrefix(const QString& typed, int startRow) const
{
    if (rows_ == 0 || typed.isEmpty())
        return -1;
    std::string prefix = toEngineText(typed);
    for (char& c : prefix)
        c = upperAscii(c);
    const int first = (startRow < 0 || startRow >= rows_) ? 0 : startRow;
    for (int n = 0; n < rows_; ++n) {
        const int row = (first + n) % rows_;
        if (startsWithUpperAscii((*store_)[row].FileName, prefix))
            return row;
    }
    return -1;
}

int ResultModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int ResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant ResultModel::data(const QModelIndex& index, int role) const
{
    if (!store_ || !index.isValid() || index.row() >= rows_ || index.row() >= store_->Count())
        return {};
    TFileObject& entry = (*store_)[index.row()];
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
                case ColName:
                    return fromEngineText(entry.FileName);
                case ColDate:
                    if (!IsKnownDate(entry.Date))
                        return tr("unbekannt");
                    // The entry's own texts are the German ones; English readers get their date
                    // order and digit grouping.
                    if (englishReader())
                        return QString::fromStdString(FormatIsoDateText(entry.Date));
                    return fromEngineText(entry.DateText.view());
                case ColSize:
                    entry.MakeDisplayTexts();
                    if (englishReader())
                        return QString::fromStdString(platform::groupedNumber(entry.Size));
                    return fromEngineText(entry.SizeText.view());
                case ColAttributes:
                    entry.MakeDisplayTexts();
                    return fromEngineText(entry.AttrText.view());
                case ColStreams:
                    return fromEngineText(entry.StreamsText());
            }
            break;
        case Qt::DecorationRole:
            if (index.column() == ColName && entry.ImageIndex == 0)
                return folderIcon_;
            break;
        case Qt::TextAlignmentRole:
            return headerData(index.column(), Qt::Horizontal, role);
    }
    return {};
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole) {
        switch (section) {
            case ColDate:
                return int(Qt::AlignCenter);
            case ColSize:
            case ColAttributes:
                return int(Qt::AlignRight | Qt::AlignVCenter);
            default:
                return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
        case ColName:
            return fileCaption_;
        case ColDate:
            return tr("Datum");
        case ColSize:
            return tr("Größe");
        case ColAttributes:
            return tr("Attribute");
        case ColStreams:
            return tr("Alternate Data Stream");
    }
    return {};
}

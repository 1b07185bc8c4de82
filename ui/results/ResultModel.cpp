/*
 * Presents the entries of a Tmfs store as a table: each row is one entry, and data reads each cell
 * from it, in the German texts the entry carries or, for English readers, a date and size
 * formatted anew. setStore replaces the store whole, appendEntries adds rows, and refreshEntries
 * rewrites entries with new stream lists and removes those no longer listed through takeOutRows.
 * Rows are matched to entries by address in rowsOf and sortByColumn, so persistent indexes, the
 * selection among them, follow their entries across sorts and removals. When the file column's
 * caption shows the entry count, it is redone after each removal.
 */
#include "ui/results/ResultModel.h"

#include <algorithm>
#include <unordered_map>

#include "engine/DateValue.h"
#include "platform/Translation.h"
#include "tools/EngineText.h"

namespace {

bool englishReader() { return platform::textLanguage() == platform::UserLanguage::English; }

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// upperPrefix must already be upper case; only the text's ASCII letters are raised, so "readme"
// matches "READ" while other bytes must match exactly.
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

bool ResultModel::staysListed(const EntryRefresh& refresh)
{
    // An entry stays while it exists and either has streams or has a stream list that could not be
    // read completely.
    return !refresh.gone && (!refresh.streams.empty() || refresh.streamsIncomplete);
}

ResultModel::ResultModel(QObject* parent) : QAbstractTableModel(parent), fileCaption_(tr("Dateien")) {}

ResultModel::~ResultModel() = default;

void ResultModel::setStore(std::unique_ptr<Tmfs> store)
{
    beginResetModel();
    store_ = std::move(store);
    endResetModel();
    // Emitted after the reset, so listeners read the new store's counts.
    emit scanCountsChanged();
}

std::shared_ptr<const TFileObject> ResultModel::share(int row) const
{
    // No store or a row out of range gives nullptr.
    if (!store_ || row < 0 || row >= store_->Count())
        return nullptr;
    return store_->Share(row);
}

void ResultModel::clear()
{
    captionCounts_ = false;
    setStore(std::make_unique<Tmfs>());
}

void ResultModel::appendEntries(std::vector<std::unique_ptr<TFileObject>> hits)
{
    if (!store_ || hits.empty())
        return;
    const int first = store_->Count();
    // Example: with 10 rows and 3 hits, rows 10 to 12 are announced before they are added.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(hits.size()) - 1);
    for (std::unique_ptr<TFileObject>& hit : hits)
        store_->Add(std::move(hit));
    endInsertRows();
}

void ResultModel::takeScanCounts(Tmfs& from)
{
    if (!store_)
        return;
    store_->TotalSize = from.TotalSize;
    store_->FileCount = from.FileCount;
    store_->FolderCount = from.FolderCount;
    store_->FailedFolders = from.FailedFolders;
    store_->FailedFolderPaths = std::move(from.FailedFolderPaths);
    store_->IncompleteLists = from.IncompleteLists;
    store_->IncompleteListPaths = std::move(from.IncompleteListPaths);
    emit scanCountsChanged();
}

std::vector<int> ResultModel::rowsOf(const std::vector<const TFileObject*>& entries) const
{
    // Each answer starts at -1, which stays for an entry not in the store.
    std::vector<int> rows(entries.size(), -1);
    if (!store_ || entries.empty())
        return rows;
    // One pass over the store, however many entries are asked for.
    std::unordered_map<const TFileObject*, size_t> wanted;
    for (size_t i = 0; i < entries.size(); ++i)
        wanted.emplace(entries[i], i);
    size_t found = 0;
    // The scan stops as soon as every distinct entry has been found.
    for (int row = 0; row < store_->Count() && found < wanted.size(); ++row)
        if (const auto it = wanted.find(&(*store_)[row]); it != wanted.end()) {
            rows[it->second] = row;
            ++found;
        }
    for (size_t i = 0; i < entries.size(); ++i)  // an entry asked for twice
        if (rows[i] < 0 && wanted.at(entries[i]) != i)
            rows[i] = rows[wanted.at(entries[i])];
    return rows;
}

void ResultModel::refreshEntries(const std::vector<EntryRefresh>& refreshed)
{
    if (!store_)
        return;
    std::vector<const TFileObject*> entries;
    entries.reserve(refreshed.size());
    for (const EntryRefresh& refresh : refreshed)
        entries.push_back(refresh.entry);
    const std::vector<int> rows = rowsOf(entries);
    std::vector<int> leaving;
    for (size_t i = 0; i < refreshed.size(); ++i) {
        const int row = rows[i];
        if (row < 0)
            continue;
        // Rows are gathered and removed after the loop, since removing one now would shift the
        // rows rowsOf has already worked out.
        if (!staysListed(refreshed[i])) {
            leaving.push_back(row);
            continue;
        }
        auto changed = std::make_unique<TFileObject>((*store_)[row]);
        changed->Streams = refreshed[i].streams;
        changed->StreamsIncomplete = refreshed[i].streamsIncomplete;
        store_->Replace(row, std::move(changed));
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    }
    // The same entry refreshed twice gives its row twice; takeOutRows needs each row once, in
    // ascending order.
    std::sort(leaving.begin(), leaving.end());
    leaving.erase(std::unique(leaving.begin(), leaving.end()), leaving.end());
    takeOutRows(leaving);
}

void ResultModel::takeOutRows(const std::vector<int>& rows)
{
    if (rows.empty())
        return;
    const std::vector<int32_t> indexes(rows.begin(), rows.end());
    // Example: rows 4, 5, 6 span 3 rows and form one block; rows 2 and 5 span 4 and take the other
    // path.
    if (rows.back() - rows.front() + 1 == static_cast<int>(rows.size())) {
        // One block: as Qt's views know it best.
        beginRemoveRows(QModelIndex(), rows.front(), rows.back());
        store_->DeleteIndexes(indexes);
        endRemoveRows();
    } else {
        // Rows here and there leave in one pass over the store (block by block, a million rows
        // would take as many passes): a change of the layout in which the persistent indexes of
        // the rows that leave become invalid and the others move up.
        emit layoutAboutToBeChanged();
        const QModelIndexList before = persistentIndexList();
        store_->DeleteIndexes(indexes);
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& old : before) {
            // Example, removing rows 2 and 5: row 3 has one removed row above it and becomes 2,
            // row 7 has two and becomes 5, and row 5 itself becomes invalid.
            const auto above = std::lower_bound(rows.begin(), rows.end(), old.row());
            const bool left = above != rows.end() && *above == old.row();
            after.append(left ? QModelIndex()
                              : index(old.row() - static_cast<int>(above - rows.begin()), old.column()));
        }
        changePersistentIndexList(before, after);
        emit layoutChanged();
    }
    // A caption that shows the count is redone with the new count.
    if (captionCounts_)
        showEntryCount();
}

void ResultModel::setFileColumnCaption(const QString& caption)
{
    captionCounts_ = false;
    fileCaption_ = caption;
    emit headerDataChanged(Qt::Horizontal, ColName, ColName);
}

void ResultModel::showEntryCount()
{
    if (!store_)
        return;
    setFileColumnCaption(
        tr("Dateien %1").arg(QString::fromStdString(platform::groupedNumber(store_->Count()))));
    // Set after the call, because setFileColumnCaption clears it; a caption set directly turns the
    // count off.
    captionCounts_ = true;
}

void ResultModel::sortByColumn(int column)
{
    // Clicking the same column again reverses the order, another column starts ascending; the
    // choice is kept even without a store.
    sortAscending_ = (column == lastSortColumn_) ? !sortAscending_ : true;
    lastSortColumn_ = column;
    if (!store_)
        return;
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
    for (int row = 0; row < store_->Count() && found < newRows.size(); ++row)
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
    const int rows = rowCount();
    if (rows == 0 || typed.isEmpty())
        return -1;
    std::string prefix = toEngineText(typed);
    for (char& c : prefix)
        c = upperAscii(c);
    // The search begins at startRow and wraps around, so each row is tried once. Example: with 5
    // rows, startRow 3 tries rows 3, 4, 0, 1, 2; a startRow out of range starts at 0.
    const int first = (startRow < 0 || startRow >= rows) ? 0 : startRow;
    for (int n = 0; n < rows; ++n) {
        const int row = (first + n) % rows;
        if (startsWithUpperAscii((*store_)[row].FileName, prefix))
            return row;
    }
    return -1;
}

int ResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !store_ ? 0 : store_->Count();
}

int ResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant ResultModel::data(const QModelIndex& index, int role) const
{
    // Rows past the store's end give an empty value.
    if (!store_ || !index.isValid() || index.row() >= store_->Count())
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
            // Only entries with ImageIndex 0 get an icon, the folder icon, and only in the name
            // column.
            if (index.column() == ColName && entry.ImageIndex == 0)
                return folderIcon_;
            break;
        case Qt::TextAlignmentRole:
            // Cells take the alignment of their column's header, so both read alike.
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
                // The alignment goes out as an int, the form Qt's views read for this role.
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

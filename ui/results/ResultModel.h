// The result list's model: a table over the result store (Tmfs) with one row per entry and the
// columns name, date, size, attributes and streams. It holds no row data of its own, so a store
// of a million entries costs nothing here; the size and attribute texts are made in the store on
// first display.
//
// The model owns the store and is the only one that changes it: the search hands its hits here,
// the actions what they found on the disk, and whatever shows the results (the list, the stream
// pane, the status bar, the window) learns of each change through the model's own signals, with
// the persistent indexes (the selection, the current row) kept on their entries. Others read the
// store; work on another thread takes shares of entries (share), which stay valid and unchanged:
// the model puts a changed copy in the place of an entry it changes rather than writing into it.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>

#include <memory>
#include <vector>

#include "engine/mfsADS.h"

class ResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColName, ColDate, ColSize, ColAttributes, ColStreams, ColumnCount };

    // What an action found an entry's object to be afterwards, read from the disk.
    struct EntryRefresh {
        const TFileObject* entry = nullptr;  // as the store held it when the action began
        bool gone = false;  // the file or folder is no longer there
        std::vector<TStreamRecord> streams;  // what it carries now
        bool streamsIncomplete = false;  // it may carry more than these (TFileObject::StreamsIncomplete)
    };
    // The one rule of every action: a row leaves the list when its object is gone, or when it has
    // no stream left and its stream list is complete. An entry whose list could not be read whole
    // stays, streams or not: it may still carry streams nobody could list.
    static bool staysListed(const EntryRefresh& refresh);

    explicit ResultModel(QObject* parent = nullptr);
    ~ResultModel() override;

    // The store the rows come from, taken over with each of its entries as a row; the one before
    // goes. Null leaves the model without a store (no rows, no more store access).
    void setStore(std::unique_ptr<Tmfs> store);
    const Tmfs* store() const { return store_.get(); }
    // The entry of `row`, to be read on another thread: it stays as it is while the share lasts.
    std::shared_ptr<const TFileObject> share(int row) const;

    // An empty store of its own: every row goes, and the caption counts nothing yet.
    void clear();
    // Hits of a running search, as rows at the end.
    void appendEntries(std::vector<std::unique_ptr<TFileObject>> hits);
    // What a search counted besides its hits (folders it could not read, stream lists it could
    // not read whole), taken into the store; scanCountsChanged tells.
    void takeScanCounts(Tmfs& from);
    // The entries as the actions found them (staysListed): rows that stay show their streams anew,
    // the others leave. Entries that are no longer in the store are passed over.
    void refreshEntries(const std::vector<EntryRefresh>& refreshed);
    // The rows of these entries, in their order; -1 for one that is no longer in the store.
    std::vector<int> rowsOf(const std::vector<const TFileObject*>& entries) const;

    void setFileColumnCaption(const QString& caption);
    // "Dateien" and the number of entries, kept up to date as rows leave.
    void showEntryCount();
    void setFolderIcon(const QIcon& icon) { folderIcon_ = icon; }

    // A header click: the same column again inverts the direction, another column sorts
    // ascending. The selection and the current row stay on their entries, wherever those land.
    void sortByColumn(int column);
    int LastSortColumn() const { return lastSortColumn_; }
    bool SortAscending() const { return sortAscending_; }

    // The first row from `startRow` on (wrapping; a start past the end means row 0) whose path
    // begins with `typed`, upper-casing a to z only; -1 when none does.
    int findRowByPrefix(const QString& typed, int startRow) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // takeScanCounts took new counts, or the store went with its counts.
    void scanCountsChanged();

private:
    // Takes the entries of `rows` (ascending, each once) out of the store and their rows out of
    // the list; the persistent indexes of the others move with them.
    void takeOutRows(const std::vector<int>& rows);

    std::unique_ptr<Tmfs> store_;
    QString fileCaption_;
    bool captionCounts_ = false;  // the caption shows the entry count
    QIcon folderIcon_;
    int lastSortColumn_ = 0;
    bool sortAscending_ = true;
};

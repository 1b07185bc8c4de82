// The result list's model: a table over the result store (Tmfs) with one row per entry and the
// columns name, date, size, attributes and streams. It holds no row data of its own, so a store
// of a million entries costs nothing here; the size and attribute texts are made in the store on
// first display. The row count is set explicitly (as hits come in and after a search, a clearing,
// a sort), like a virtual list view's item count: the store grows behind the model's back.
// The model owns the store: whoever replaces or drops it does so here, and nothing else can leave
// the model reading a store that is gone.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/mfsADS.h"

class ResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColName, ColDate, ColSize, ColAttributes, ColStreams, ColumnCount };

    explicit ResultModel(QObject* parent = nullptr);
    ~ResultModel() override;

    // The store the rows come from, taken over and shown without rows; the one before goes. Null
    // leaves the model without a store (no rows, no more store access).
    void setStore(std::unique_ptr<Tmfs> store);
    Tmfs* store() const { return store_.get(); }
    // The number of rows shown; at most the store's entry count.
    void setRowCount(int rows);

    // The entry at `row` has changed (its streams were read again): its row shows it anew.
    void entryChanged(int row);
    // Takes the entries at `rows` (ascending) out of the store and their rows out of the list; the
    // rows below move up. A selection on the other rows moves with them when one row goes; when
    // several go, the list starts anew without a selection.
    void removeEntries(const std::vector<int32_t>& rows);

    void setFileColumnCaption(const QString& caption);
    // "Dateien" and the number of entries in the store.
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

private:
    std::unique_ptr<Tmfs> store_;
    int rows_ = 0;
    QString fileCaption_;
    QIcon folderIcon_;
    int lastSortColumn_ = 0;
    bool sortAscending_ = true;
};

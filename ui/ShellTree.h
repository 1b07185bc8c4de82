// The folder tree of the main window: the machine's drives (Windows) or its root folder, with
// every folder below, hidden ones included, filled lazily as the user opens folders. Files can
// be listed below their folders too. The search takes its folder from here.
#pragma once

#include <QString>
#include <QTimer>
#include <QTreeView>
#include <string>

class QFileSystemModel;

class ShellTree : public QTreeView {
    Q_OBJECT
public:
    explicit ShellTree(QWidget* parent = nullptr);

    // The full path (platform separators) of the selected folder; with a file selected, the
    // folder that holds it. Empty when nothing with a file-system path is selected.
    QString SelectedFolder() const;
    // The same path as the engine's text.
    std::string SelectedFolderBytes() const;
    // Selects an existing folder, opening the folders above it and scrolling it into view;
    // anything else is ignored. The tree loads lazily, so the folder is selected and scrolled
    // to again as the folders above it finish loading, until the user takes over.
    void SetSelectedFolder(const QString& Path);

    bool ShowFiles() const { return FShowFiles; }
    void SetShowFiles(bool Value);

    // Selecting a folder opens it.
    bool ExpandOnSelected() const { return FExpandOnSelected; }
    void SetExpandOnSelected(bool Value) { FExpandOnSelected = Value; }

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void applyFilter();
    void showPendingFolder();
    void folderRowsChanged();

    QFileSystemModel* FModel;
    bool FShowFiles = false;
    bool FExpandOnSelected = false;
    QString FPendingFolder;  // set by SetSelectedFolder until the user takes over
    bool FSelecting = false;
    QTimer FShowAgain;  // gathers the model's many row changes into one new scroll
};

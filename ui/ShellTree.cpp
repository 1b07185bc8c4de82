#include "ui/ShellTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QHeaderView>
#include <QScrollBar>

#include "tools/EngineText.h"

namespace {

const QString TreeFontFamily = QStringLiteral("Segoe UI");

// Icons and type texts by kind of entry only. The usual provider asks the MIME database, which
// reads a file's first bytes when its name says too little: on a FIFO or a file such as
// /proc/kmsg that read never returns, and the model makes some of these calls on the window's
// own thread.
class KindIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override { return icon(kind(info)); }
    QString type(const QFileInfo& info) const override
    {
        switch (kind(info)) {
            case Drive:
                return QCoreApplication::translate("ShellTree", "Laufwerk");
            case Folder:
                return QCoreApplication::translate("ShellTree", "Ordner");
            default:
                return QCoreApplication::translate("ShellTree", "Datei");
        }
    }

private:
    static IconType kind(const QFileInfo& info)
    {
        if (info.isRoot())
            return Drive;
        return info.isDir() ? Folder : File;
    }
};

// One for all trees: it must outlive every model's background thread that asks it.
KindIconProvider& kindIcons()
{
    static KindIconProvider provider;
    return provider;
}

}  // namespace

ShellTree::ShellTree(QWidget* parent) : QTreeView(parent), FModel(new QFileSystemModel(this))
{
    FModel->setIconProvider(&kindIcons());
    applyFilter();
    // The empty root is the machine level: the drives on Windows, "/" elsewhere. Folders are
    // listed only when the tree opens them.
    FModel->setRootPath(QString());
    setModel(FModel);
    for (int column = 1; column < FModel->columnCount(); ++column)
        hideColumn(column);
    header()->hide();
    // Deep folders scroll sideways instead of cutting their names short.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setIndentation(19);
    setFrameShape(QFrame::NoFrame);
    setUniformRowHeights(true);
    setAnimated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setToolTip(tr("Die Ordner Auswahl für die Suche"));
    if (QFontDatabase::families().contains(TreeFontFamily))
        setFont(QFont(TreeFontFamily, 9));

    // The model adds and sorts the rows of a listing in batches, after it reports the listing
    // loaded; each batch may move the wanted folder, so it is shown again after the changes.
    FShowAgain.setSingleShot(true);
    FShowAgain.setInterval(0);
    connect(&FShowAgain, &QTimer::timeout, this, &ShellTree::showPendingFolder);
    connect(FModel, &QFileSystemModel::directoryLoaded, this, &ShellTree::folderRowsChanged);
    connect(FModel, &QFileSystemModel::rowsInserted, this, &ShellTree::folderRowsChanged);
    connect(FModel, &QFileSystemModel::rowsRemoved, this, &ShellTree::folderRowsChanged);
    connect(FModel, &QFileSystemModel::layoutChanged, this, &ShellTree::folderRowsChanged);
    // Dragging the scroll bar is the user taking over too.
    connect(verticalScrollBar(), &QScrollBar::sliderPressed, this, [this] { FPendingFolder.clear(); });
}

void ShellTree::applyFilter()
{
    QDir::Filters filter = QDir::AllDirs | QDir::Drives | QDir::Hidden | QDir::NoDotAndDotDot;
    if (FShowFiles)
        filter |= QDir::Files;
    FModel->setFilter(filter);
}

QString ShellTree::SelectedFolder() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return QString();
    QString path = FModel->filePath(current);
    if (path.isEmpty())
        return QString();
    if (!FModel->isDir(current))
        path = QFileInfo(path).path();
    return QDir::toNativeSeparators(path);
}

std::string ShellTree::SelectedFolderBytes() const { return toEngineText(SelectedFolder()); }

void ShellTree::SetSelectedFolder(const QString& Path)
{
    const QFileInfo info(Path);
    if (Path.isEmpty() || !info.isDir())
        return;
    FPendingFolder = QDir::cleanPath(info.absoluteFilePath());
    showPendingFolder();
}

void ShellTree::showPendingFolder()
{
    if (FPendingFolder.isEmpty())
        return;
    const QModelIndex folder = FModel->index(FPendingFolder);
    if (!folder.isValid())
        return;
    FSelecting = true;
    for (QModelIndex above = folder.parent(); above.isValid(); above = above.parent())
        expand(above);
    setCurrentIndex(folder);
    scrollTo(folder, QAbstractItemView::PositionAtCenter);
    horizontalScrollBar()->setValue(0);  // scrollTo shows a long name's end; the tree reads from the left
    FSelecting = false;
}

void ShellTree::folderRowsChanged()
{
    if (!FPendingFolder.isEmpty())
        FShowAgain.start();
}

void ShellTree::SetShowFiles(bool Value)
{
    if (Value == FShowFiles)
        return;
    // A selected file would vanish with the files; its folder stays selected instead.
    const QModelIndex current = currentIndex();
    if (!Value && current.isValid() && !FModel->isDir(current))
        setCurrentIndex(current.parent());
    FShowFiles = Value;
    applyFilter();
}

void ShellTree::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    if (!FSelecting)
        FPendingFolder.clear();
    if (FExpandOnSelected && current.isValid() && FModel->isDir(current))
        expand(current);
}

void ShellTree::mousePressEvent(QMouseEvent* event)
{
    FPendingFolder.clear();
    QTreeView::mousePressEvent(event);
}

void ShellTree::keyPressEvent(QKeyEvent* event)
{
    FPendingFolder.clear();
    QTreeView::keyPressEvent(event);
}

void ShellTree::wheelEvent(QWheelEvent* event)
{
    FPendingFolder.clear();
    QTreeView::wheelEvent(event);
}

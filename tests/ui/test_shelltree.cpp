// The folder tree on a temporary folder tree: selecting a deep folder before the tree has
// loaded anything, files shown or not, hidden folders listed, and never a file's content read
// (a FIFO or a /proc file would block the window for good).
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "ui/ShellTree.h"

namespace {

// The names the tree shows below Folder, once it has listed it.
QStringList shownChildren(ShellTree& tree, const QString& folder)
{
    auto* model = static_cast<QFileSystemModel*>(tree.model());
    const QModelIndex parent = model->index(folder);
    tree.SetSelectedFolder(folder);
    tree.expand(parent);
    QStringList names;
    for (int row = 0; row < model->rowCount(parent); ++row)
        names << model->fileName(model->index(row, 0, parent));
    names.sort();
    return names;
}

}  // namespace

class ShellTreeTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void selectsADeepFolder();
    void ignoresWhatIsNoFolder();
    void showFilesAndHiddenFolders();
    void expandOnSelected();
    void neverOpensFiles();
    void nonUtf8FolderIsNotListed();
    void procDoesNotBlock();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString deep_;
};

void ShellTreeTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    deep_ = dir_->filePath(QStringLiteral("a/b b/.c/d"));
    QVERIFY(QDir().mkpath(deep_));
    QVERIFY(QDir().mkpath(dir_->filePath(QStringLiteral("a/b b/e"))));
    QFile file(dir_->filePath(QStringLiteral("a/b b/file.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void ShellTreeTest::selectsADeepFolder()
{
    ShellTree tree;
    tree.resize(300, 120);
    tree.show();
    QCOMPARE(tree.SelectedFolder(), QString());
    tree.SetSelectedFolder(deep_ + QStringLiteral("/../d/"));
    QCOMPARE(tree.SelectedFolder(), deep_);
    QCOMPARE(tree.SelectedFolderBytes(), QFile::encodeName(deep_).toStdString());

    // The listings arrive later and add rows above the folder; it stays selected and in view.
    QTest::qWait(1000);
    QCOMPARE(tree.SelectedFolder(), deep_);
    const QModelIndex current = tree.currentIndex();
    QVERIFY(tree.selectionModel()->isSelected(current));
    QVERIFY(tree.viewport()->rect().intersects(tree.visualRect(current)));
    QVERIFY(tree.isExpanded(current.parent()));
}

void ShellTreeTest::ignoresWhatIsNoFolder()
{
    ShellTree tree;
    tree.SetSelectedFolder(deep_);
    tree.SetSelectedFolder(dir_->filePath(QStringLiteral("a/b b/file.txt")));
    tree.SetSelectedFolder(dir_->filePath(QStringLiteral("gone")));
    tree.SetSelectedFolder(QString());
    QCOMPARE(tree.SelectedFolder(), deep_);
}

void ShellTreeTest::showFilesAndHiddenFolders()
{
    ShellTree tree;
    tree.show();
    const QString folder = dir_->filePath(QStringLiteral("a/b b"));
    QVERIFY(!tree.ShowFiles());
    QTRY_COMPARE(shownChildren(tree, folder), (QStringList{QStringLiteral(".c"), QStringLiteral("e")}));

    tree.SetShowFiles(true);
    QVERIFY(tree.ShowFiles());
    QTRY_COMPARE(shownChildren(tree, folder),
                 (QStringList{QStringLiteral(".c"), QStringLiteral("e"), QStringLiteral("file.txt")}));

    // A selected file gives its folder; when files are hidden again, the folder is selected.
    auto* model = static_cast<QFileSystemModel*>(tree.model());
    tree.setCurrentIndex(model->index(folder + QStringLiteral("/file.txt")));
    QCOMPARE(tree.SelectedFolder(), folder);
    tree.SetShowFiles(false);
    QCOMPARE(tree.SelectedFolder(), folder);
    QTRY_COMPARE(shownChildren(tree, folder), (QStringList{QStringLiteral(".c"), QStringLiteral("e")}));
}

void ShellTreeTest::expandOnSelected()
{
    ShellTree tree;
    tree.show();
    const QString a = dir_->filePath(QStringLiteral("a"));
    tree.SetSelectedFolder(a);
    QVERIFY(!tree.isExpanded(tree.currentIndex()));
    tree.SetExpandOnSelected(true);
    tree.SetSelectedFolder(dir_->filePath(QStringLiteral("a/b b")));
    QVERIFY(tree.isExpanded(tree.currentIndex()));
}

// Icons come by kind of entry: listing and painting a folder with files of every kind opens none
// of them (inotify reports every open and read in the folder; only the listing's own opens of the
// folder itself are allowed).
void ShellTreeTest::neverOpensFiles()
{
    const QString folder = dir_->filePath(QStringLiteral("kinds"));
    QVERIFY(QDir().mkpath(folder));
    for (const char* name : {"noextension", "picture.png", "script.sh", "notes.txt"}) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n\x89PNG\r\n");
    }
    QVERIFY(mkfifo(QFile::encodeName(folder + QStringLiteral("/fifo")).constData(), 0600) == 0);

    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    QVERIFY(inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS) >= 0);

    ShellTree tree;
    tree.resize(300, 300);
    tree.SetShowFiles(true);
    tree.show();
    QTRY_COMPARE(shownChildren(tree, folder).size(), 4);  // FIFOs are no entries of the tree
    auto* model = static_cast<QFileSystemModel*>(tree.model());
    const QModelIndex parent = model->index(folder);
    for (int row = 0; row < model->rowCount(parent); ++row) {
        QVERIFY(!model->data(model->index(row, 0, parent), Qt::DecorationRole).isNull());
        model->data(model->index(row, 2, parent), Qt::DisplayRole);  // the type column
    }
    tree.grab();
    QTest::qWait(300);  // the model's gatherer thread works in the background

    QStringList opened;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            if (event->len > 0 && !(event->mask & IN_ISDIR))
                opened << QString::fromLocal8Bit(event->name);
            p += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    QVERIFY2(opened.isEmpty(), qPrintable(QStringLiteral("opened or read: ") + opened.join(u' ')));
}

// Qt lists no entry whose name is no valid UTF-8, so such a folder cannot be picked in the tree,
// and no look-alike folder is searched in its place (the README says so; a search of the folder
// above finds what lies inside). Should Qt ever list it, this fails and the tree must learn to
// hand the engine the name's exact bytes.
void ShellTreeTest::nonUtf8FolderIsNotListed()
{
    const std::string base = QFile::encodeName(dir_->path()).toStdString();
    QVERIFY(std::filesystem::create_directories(base + "/odd/caf\xe9"));
    QVERIFY(std::filesystem::create_directories(base + "/odd/plain"));
    struct RemoveFirst {  // QTemporaryDir cannot remove what Qt cannot name
        std::string path;
        ~RemoveFirst() { std::filesystem::remove_all(path); }
    } removeFirst{base + "/odd"};

    ShellTree tree;
    tree.show();
    QTRY_COMPARE(shownChildren(tree, dir_->filePath(QStringLiteral("odd"))),
                 QStringList{QStringLiteral("plain")});
}

// Run as root, reading /proc/kmsg blocks until the kernel logs something. A child process opens
// /proc and /proc/sys in the tree with files shown; it must finish.
void ShellTreeTest::procDoesNotBlock()
{
    if (!QFileInfo(QStringLiteral("/proc/sys")).isDir())
        QSKIP("no /proc on this machine");
    if (geteuid() != 0)
        qInfo("not root: /proc/kmsg cannot be opened here, so this run shows less than it would as root");
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--show-proc")});
    QVERIFY(child.waitForStarted());
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        QFAIL("the tree blocked on /proc");
    }
    QCOMPARE(child.exitCode(), 0);
}

// The child of procDoesNotBlock.
static int showProc(int argc, char** argv)
{
    QApplication app(argc, argv);
    ShellTree tree;
    tree.resize(300, 600);
    tree.SetShowFiles(true);
    tree.show();
    auto* model = static_cast<QFileSystemModel*>(tree.model());
    for (const QString& folder : {QStringLiteral("/proc"), QStringLiteral("/proc/sys")}) {
        tree.SetSelectedFolder(folder);
        tree.expand(model->index(folder));
        QDeadlineTimer loaded(20000);
        while (model->canFetchMore(model->index(folder)) || model->rowCount(model->index(folder)) == 0) {
            if (loaded.hasExpired())
                return 2;
            QTest::qWait(50);
        }
        const QModelIndex parent = model->index(folder);
        for (int row = 0; row < model->rowCount(parent); ++row)
            model->data(model->index(row, 0, parent), Qt::DecorationRole);
        tree.grab();
    }
    QTest::qWait(500);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--show-proc") == 0)
        return showProc(argc, argv);
    QApplication app(argc, argv);
    ShellTreeTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_shelltree.moc"

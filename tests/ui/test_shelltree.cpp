// The folder tree on a temporary folder tree: selecting a deep folder before the tree has
// loaded anything, files shown or not, hidden folders listed.
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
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

QTEST_MAIN(ShellTreeTest)
#include "test_shelltree.moc"

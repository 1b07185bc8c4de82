// The window's search over a tree of many files with a stream each: how soon the first hit shows
// in the result list, how long until all are listed, and the hits per second the list shows.
// Usage: window_search_benchmark [FILES] [ROUNDS]   (default 20000 files in 200 folders, 3 rounds)
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/xattr.h>

#include <cstdio>
#include <fstream>

#include "ui/ShellTree.h"
#include "ui/Unit1.h"
#include "ui/results/ResultModel.h"

namespace {

bool makeTree(const QString& root, int files)
{
    const int folders = 200;
    const char value[] = "[ZoneTransfer]\r\nZoneId=3\r\n";
    for (int i = 0; i < files; ++i) {
        const QString folder = root + QStringLiteral("/f%1").arg(i % folders);
        const std::string path =
            QFile::encodeName(folder + QStringLiteral("/file%1.txt").arg(i)).toStdString();
        if (i < folders && !QDir().mkpath(folder))
            return false;
        std::ofstream(path) << "x";
        if (setxattr(path.c_str(), "user.Zone.Identifier", value, sizeof value - 1, 0) != 0)
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    QTemporaryDir tree(QDir::currentPath() + QStringLiteral("/window-bench-XXXXXX"));
    if (!tree.isValid() || !makeTree(tree.path(), files)) {
        std::fprintf(stderr, "cannot make the tree (user attributes in %s?)\n",
                     qPrintable(QDir::currentPath()));
        return 1;
    }

    std::printf("%-6s %10s %14s %12s %10s\n", "round", "hits", "first row ms", "all rows ms", "hits/s");
    for (int round = 1; round <= rounds; ++round) {
        TfrmQuarvent w(QStringList{tree.path()});
        w.show();
        QElapsedTimer wait;
        wait.start();
        while (w.folderTree()->SelectedFolder() != tree.path() && wait.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);

        QElapsedTimer clock;
        clock.start();
        qint64 firstRow = -1;
        // Counts only rows the list shows: the model's row count as the event loop sees it.
        QObject::connect(w.model(), &QAbstractItemModel::rowsInserted, &w, [&] {
            if (firstRow < 0)
                firstRow = clock.elapsed();
        });
        QObject::connect(w.model(), &QAbstractItemModel::modelReset, &w, [&] {
            if (firstRow < 0 && w.model()->rowCount() > 0)
                firstRow = clock.elapsed();
        });
        w.Button1Click();
        while ((w.Searching() || w.model()->rowCount() < files) && clock.elapsed() < 600000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        const qint64 all = clock.elapsed();
        const int hits = w.model()->rowCount();
        std::printf("%-6d %10d %14lld %12lld %10.0f\n", round, hits, static_cast<long long>(firstRow),
                    static_cast<long long>(all), all > 0 ? hits * 1000.0 / all : 0.0);
        w.close();
    }
    return 0;
}

#include "ui/SearchRun.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QWidget>

#include <optional>
#include <vector>

#include "desktop/EngineText.h"
#include "engine/mfsADS.h"
#include "platform/FileSystem.h"
#include "ui/DisabledWindow.h"
#include "ui/progress.h"

QString SearchRun::folderProblem(const std::string& folder)
{
    const QString noStreams = QStringLiteral("Dies ist kein Laufwerk mit NTFS");
    if (folder.empty())
        return noStreams;
    // Readable first: the volume check asks the folder itself, and a folder the user may not read
    // is no question of the volume.
    if (!platform::Directory::open(folder))
        return QStringLiteral("Ordner kann nicht gelesen werden: ") + fromEngineText(folder);
    if (!SupportsStreams(folder))
        return noStreams;
    return {};
}

QString SearchRun::run(Tmfs& store, const std::string& folder, bool sidecars)
{
    store_ = &store;
    ProgressCount = 0;
    SearchProgress_ = new TFormProgress(window_);
    std::optional<DisabledWindow> disabled(std::in_place, window_);
    SearchProgress_->setEnabled(true);  // a child window is disabled with its owner otherwise
    SearchProgress_->show();
    const auto restore = qScopeGuard([this, &disabled] {
        store_->OnFound = nullptr;
        disabled.reset();
        SearchProgress_->hide();
        QCoreApplication::processEvents();
        delete SearchProgress_;
        SearchProgress_ = nullptr;
        store_ = nullptr;
    });

    std::vector<std::string> folders{folder};
    myFFRecr criteria;
    criteria.Folders = &folders;
    criteria.Sidecars = sidecars;
    store.OnFound = [this](Tmfs& sender, const std::string& path, const platform::DirEntry&) {
        ScanProgress(sender, path);
    };
    try {
        store.Scan(criteria);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
    return {};
}

void SearchRun::cancel()
{
    if (SearchProgress_)
        SearchProgress_->Cancelled = true;
    if (store_)
        store_->Cancel = true;
}

void SearchRun::ScanProgress(Tmfs& Sender, const std::string& Path)
{
    ++ProgressCount;
    if (!SearchProgress_)
        return;
    if (ProgressCount % 10 == 0)
        SearchProgress_->ShowPath(fromEngineText(Path));
    QCoreApplication::processEvents();
    if (SearchProgress_ && SearchProgress_->Cancelled)
        Sender.Cancel = true;
}

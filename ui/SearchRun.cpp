#include "ui/SearchRun.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/FolderCheck.h"
#include "engine/mfsADS.h"
#include "platform/FileSystem.h"
#include "tools/EngineText.h"
#include "ui/progress.h"

namespace {

// How long a cancelled scan may take to stop before the window goes on without it. Long enough
// for a scan that is only busy to stop and hand over its last hits and counts, short enough to
// feel immediate.
constexpr int CancelPatienceMs = 250;

// Every how many reports of the walk the progress window shows the reported path.
constexpr int ReportsPerPath = 10;

// The counts of what a scan walked, from its own store into the window's.
void takeCounts(Tmfs& into, Tmfs& from)
{
    into.TotalSize = from.TotalSize;
    into.FileCount = from.FileCount;
    into.FolderCount = from.FolderCount;
    into.FailedFolders = from.FailedFolders;
    into.FailedFolderPaths = std::move(from.FailedFolderPaths);
    into.IncompleteLists = from.IncompleteLists;
    into.IncompleteListPaths = std::move(from.IncompleteListPaths);
}

}  // namespace

// What the scan's thread and the window share. The thread alone touches `store` until it has
// queued the end; everything below `mutex` is guarded by it.
struct SearchRun::Job {
    struct Event {
        enum class Kind { Hit, Report, End };
        Kind kind;
        std::unique_ptr<TFileObject> hit;  // Hit
        std::string path;  // Report: the path of the reported entry's folder
        QString error;  // End
    };

    Tmfs store;
    std::atomic<bool> cancelled{false};  // may come before the scan has begun

    std::mutex mutex;
    std::vector<Event> events;  // not yet taken by the window, in the order raised
    SearchRun* receiver = nullptr;  // null once the window has let go
    bool ended = false;  // the thread is done with the scan

    // Queues `event` for the window; the first of a batch wakes it, the rest ride along.
    void post(Event event)
    {
        const std::lock_guard lock(mutex);
        if (event.kind == Event::Kind::End)
            ended = true;
        if (!receiver)
            return;
        const bool wake = events.empty();
        events.push_back(std::move(event));
        if (wake)
            QMetaObject::invokeMethod(receiver, &SearchRun::takeEvents, Qt::QueuedConnection);
    }

    // Runs on the scan's thread.
    void run(const std::string& folder, bool sidecars)
    {
        std::vector<std::string> folders{folder};
        myFFRecr criteria;
        criteria.Folders = &folders;
        criteria.Sidecars = sidecars;
        int ProgressCount = 0;
        store.OnHit = [this](Tmfs& sender, std::unique_ptr<TFileObject>& hit) {
            post({Event::Kind::Hit, std::move(hit), {}, {}});
            if (cancelled)
                sender.Cancel = true;
        };
        store.OnFound = [this, &ProgressCount](Tmfs& sender, const std::string& path,
                                               const platform::DirEntry&) {
            if (++ProgressCount % ReportsPerPath == 0)
                post({Event::Kind::Report, nullptr, path, {}});
            // A cancel that came before the scan began was lost when it reset its flag.
            if (cancelled)
                sender.Cancel = true;
        };
        QString error;
        try {
            if (!cancelled)
                store.Scan(criteria);
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
        store.OnHit = nullptr;
        store.OnFound = nullptr;
        post({Event::Kind::End, nullptr, {}, error});
    }
};

SearchRun::SearchRun(QWidget* window) : QObject(window), window_(window), patience_(new QTimer(this))
{
    patience_->setSingleShot(true);
    patience_->setInterval(CancelPatienceMs);
    connect(patience_, &QTimer::timeout, this, &SearchRun::leaveScanBehind);
}

SearchRun::~SearchRun()
{
    if (!job_)
        return;
    job_->cancelled = true;
    job_->store.Cancel = true;
    const std::lock_guard lock(job_->mutex);
    job_->receiver = nullptr;
}

QString SearchRun::folderProblem(const std::string& folder)
{
    const QString noStreams = tr("Dies ist kein Laufwerk mit NTFS");
    if (folder.empty())
        return noStreams;
    const FolderCheck check = CheckFolder(folder);
    QStringList lines;
    switch (check.Kind) {
        case FolderKind::Streams:
            return {};
        case FolderKind::Missing:
        case FolderKind::NotAFolder:
        case FolderKind::Unreadable:
            return tr("Ordner kann nicht gelesen werden: ") + fromEngineText(folder);
        case FolderKind::NoStreams:
            lines << noStreams;
            break;
        case FolderKind::NtfsDeviceUnreadable:
        case FolderKind::NtfsDevice:  // the scan does not read a device yet: refused in the check's words
            break;
    }
    for (const std::string& line : check.Explanation)
        lines << fromEngineText(line);
    return lines.join(u'\n');
}

QString SearchRun::busyProblem() const
{
    if (!job_)
        return {};
    const std::lock_guard lock(job_->mutex);
    if (job_->ended)
        return {};
    return tr("Die abgebrochene Suche wartet noch auf das Dateisystem.\n"
              "Eine neue Suche ist möglich, sobald sie beendet ist.");
}

void SearchRun::start(Tmfs& store, const std::string& folder, bool sidecars)
{
    store_ = &store;
    SearchProgress_ = new TFormProgress(window_);
    connect(SearchProgress_, &TFormProgress::cancelRequested, this, &SearchRun::cancel);
    disabled_.emplace(window_);
    SearchProgress_->setEnabled(true);  // a child window is disabled with its owner otherwise
    SearchProgress_->show();

    job_ = std::make_shared<Job>();
    job_->receiver = this;
    try {
        std::thread([job = job_, folder, sidecars] { job->run(folder, sidecars); }).detach();
    } catch (const std::system_error& e) {
        job_.reset();
        finish(QString::fromLocal8Bit(e.what()));
    }
}

void SearchRun::cancel()
{
    if (!Searching())
        return;
    SearchProgress_->Cancelled = true;
    job_->cancelled = true;
    job_->store.Cancel = true;
    if (!patience_->isActive())
        patience_->start();
}

void SearchRun::takeEvents()
{
    if (!Searching())
        return;
    std::vector<Job::Event> events;
    {
        const std::lock_guard lock(job_->mutex);
        events.swap(job_->events);
    }
    bool added = false;
    for (Job::Event& event : events) {
        switch (event.kind) {
            case Job::Event::Kind::Hit:
                store_->Add(std::move(event.hit));
                added = true;
                break;
            case Job::Event::Kind::Report:
                SearchProgress_->ShowPath(fromEngineText(event.path));
                break;
            case Job::Event::Kind::End:
                takeCounts(*store_, job_->store);
                // A turn later, so that the path shown last is painted before the window goes.
                QTimer::singleShot(0, this, [this, error = event.error] { finish(error); });
                break;
        }
    }
    if (added)
        emit hitsAdded();
}

void SearchRun::leaveScanBehind()
{
    {
        const std::lock_guard lock(job_->mutex);
        job_->receiver = nullptr;
        job_->events.clear();
    }
    finish({});
}

void SearchRun::finish(const QString& error)
{
    if (!Searching())
        return;
    patience_->stop();
    if (busyProblem().isEmpty())
        job_.reset();  // kept while its thread runs, to refuse a new search until it ends
    disabled_.reset();
    SearchProgress_->hide();
    delete SearchProgress_;
    SearchProgress_ = nullptr;
    store_ = nullptr;
    emit finished(error);
}

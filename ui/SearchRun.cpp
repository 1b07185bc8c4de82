/*
 * Runs one search of the window. start and startImage each wrap how the scan's starting points are
 * opened into a function, and startScan runs that function and then the scan on a worker job,
 * behind a progress window and a disabled main window. The worker posts hits, every tenth walked
 * path, volume notices and an open error as Events; takeEvents sorts each batch on the window's
 * thread into the model, the progress window and the fields read later. scanEnded hands the scan's
 * counts to the model unless the worker was left behind, and finish removes the progress window
 * and emits finished; Searching() is true until then.
 */
#include "ui/SearchRun.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <vector>

#include "engine/FolderCheck.h"
#include "engine/ScanStart.h"
#include "engine/mfsADS.h"
#include "platform/FileSystem.h"
#include "tools/EngineText.h"
#include "ui/progress.h"
#include "ui/results/ResultModel.h"

namespace {

// Every how many reports of the walk the progress window shows the reported path.
constexpr int ReportsPerPath = 10;

}  // namespace

SearchRun::SearchRun(QWidget* window, ResultModel* model) : QObject(window), window_(window), model_(model) {}

// The flag reaches a scan still running; because scan_ is shared, the worker keeps the store alive
// until it returns.
SearchRun::~SearchRun()
{
    if (scan_)
        scan_->Cancel = true;
}

QString SearchRun::folderProblem(const std::string& folder, const FolderCheck& check)
{
    const QString noStreams = tr("Dies ist kein Laufwerk mit NTFS");
    // A folder without a path gets the not-NTFS notice.
    if (folder.empty())
        return noStreams;
    QStringList lines;
    switch (check.Kind) {
        case FolderKind::Streams:
        case FolderKind::NtfsDevice:  // read from its device by the scan
            return {};
        case FolderKind::Missing:
        case FolderKind::NotAFolder:
        case FolderKind::Unreadable:
            return tr("Ordner kann nicht gelesen werden: ") + fromEngineText(folder);
        // For NoStreams the notice comes first, then the explanation lines; NtfsDeviceUnreadable
        // yields the explanation lines only.
        case FolderKind::NoStreams:
            lines << noStreams;
            break;
        case FolderKind::NtfsDeviceUnreadable:
            break;
    }
    for (const std::string& line : check.Explanation)
        lines << fromEngineText(line);
    return lines.join(u'\n');
}

QString SearchRun::busyProblem() const
{
    // A problem only when the progress window is gone but the job still runs, which is a cancelled
    // search whose worker has not returned yet.
    if (Searching() || !run_.running())
        return {};
    return tr("Die abgebrochene Suche wartet noch auf das Dateisystem.\n"
              "Eine neue Suche ist möglich, sobald sie beendet ist.");
}

void SearchRun::start(const std::string& folder, const FolderCheck& check, bool sidecars)
{
    // A folder that cannot be scanned at all ends the search with the words of the refusal.
    const std::string refusal = toEngineText(folderProblem(folder, check));
    startScan(
        [folder, check, refusal](ScanStarts& starts, std::vector<std::string>& problems) {
            std::string error;
            if (AddCheckedFolder(starts, folder, check, error))
                return true;
            // When AddCheckedFolder gives no text, the refusal worked out before the start stands
            // in.
            problems.push_back(error.empty() ? refusal : error);
            return false;
        },
        sidecars);
}

void SearchRun::startImage(const VolumePath& image)
{
    startScan(
        [image](ScanStarts& starts, std::vector<std::string>& problems) {
            return OpenImageVolumes(image.Image, image.Offset, image.Inside, starts.Volumes, problems);
        },
        false);
}

void SearchRun::startScan(OpenStarts open, bool sidecars)
{
    SearchProgress_ = new TFormProgress(window_);
    connect(SearchProgress_, &TFormProgress::cancelRequested, this, &SearchRun::cancel);
    disabled_.emplace(window_);
    SearchProgress_->setEnabled(true);  // a child window is disabled with its owner otherwise
    SearchProgress_->show();
    // Cleared so that a previous search's error and notices do not carry over.
    openError_.clear();
    volumeNotices_.clear();

    // Shared between scan_ and the work, so that cancel can set Cancel from the window's thread
    // while the worker uses the store.
    auto scan = std::make_shared<Tmfs>();
    scan_ = scan;
    const auto work = [scan, open = std::move(open), sidecars](Job<Event>::Context& context) {
        ScanStarts starts;
        std::vector<std::string> problems;
        // On failure every problem becomes one line of a single openError event, and the scan
        // never runs: problems "a" and "b" give "a\nb".
        if (!open(starts, problems)) {
            std::string error;
            for (const std::string& line : problems)
                error += (error.empty() ? "" : "\n") + line;
            context.post({nullptr, {}, {}, std::move(error)});
            return;
        }
        for (std::string& notice : problems)
            context.post({nullptr, {}, std::move(notice), {}});
        for (std::string& notice : VolumeStateNotices(starts.Volumes))
            context.post({nullptr, {}, std::move(notice), {}});
        myFFRecr criteria;
        criteria.Folders = &starts.Folders;
        criteria.Volumes = std::move(starts.Volumes);
        criteria.LargeStreamVolumes = std::move(starts.LargeStreamVolumes);
        criteria.Sidecars = sidecars;
        // Lives in the work's frame; OnFound counts through a reference to it.
        int reports = 0;
        scan->OnHit = [&context](Tmfs& sender, std::unique_ptr<TFileObject>& hit) {
            context.post({std::move(hit), {}, {}, {}});
            if (context.cancelled())
                sender.Cancel = true;
        };
        scan->OnFound = [&context, &reports](Tmfs& sender, const std::string& path,
                                             const platform::DirEntry&) {
            // Reports 10, 20, 30 and so on show their path; the others only count.
            if (++reports % ReportsPerPath == 0)
                context.post({nullptr, path, {}, {}});
            // A cancel that came before the scan began was lost when it reset its flag.
            if (context.cancelled())
                sender.Cancel = true;
        };
        // Clears both hooks on every way out of the work, because they refer to context and
        // reports, which end with the work while the store lives on through scan_.
        struct Unhook {
            Tmfs& scan;
            ~Unhook()
            {
                scan.OnHit = nullptr;
                scan.OnFound = nullptr;
            }
        } unhook{*scan};
        if (!context.cancelled())
            scan->Scan(criteria);
    };
    // Batches of events and the end arrive through the second and third functions.
    run_.start(
        work, [this](std::vector<Event>& events) { takeEvents(events); },
        [this](const WorkRun<Event>::End& end) { scanEnded(end); });
}

void SearchRun::cancel()
{
    if (!Searching())
        return;
    SearchProgress_->Cancelled = true;
    run_.cancel();
    scan_->Cancel = true;
}

void SearchRun::takeEvents(std::vector<Event>& events)
{
    // Gathered so that each batch reaches the model in one call.
    std::vector<std::unique_ptr<TFileObject>> hits;
    for (Event& event : events) {
        if (event.hit)
            hits.push_back(std::move(event.hit));
        else if (!event.openError.empty())
            openError_ = fromEngineText(event.openError);
        else if (!event.volumeNotice.empty())
            volumeNotices_ << fromEngineText(event.volumeNotice);
        else
            SearchProgress_->ShowPath(fromEngineText(event.path));
    }
    model_->appendEntries(std::move(hits));
}

void SearchRun::scanEnded(const WorkRun<Event>::End& end)
{
    // The worker still hangs in a call and holds the store, so its counts are not taken; the
    // search ends at once without an error.
    if (end.leftBehind) {
        finish({});
        return;
    }
    model_->takeScanCounts(*scan_);
    // A failure of the job itself outranks the error of opening the volumes.
    const QString error = end.failure ? failureText(end.failure) : openError_;
    // A turn later, so that the path shown last is painted before the window goes.
    QTimer::singleShot(0, this, [this, error] { finish(error); });
}

void SearchRun::finish(const QString& error)
{
    // Only the first finish of a search acts.
    if (!Searching())
        return;
    scan_.reset();
    disabled_.reset();
    SearchProgress_->hide();
    delete SearchProgress_;
    SearchProgress_ = nullptr;
    emit finished(error);
}

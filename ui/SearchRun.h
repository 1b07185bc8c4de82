// One search of the window: the progress window, the scan of the selected folder or of an NTFS
// image or device on a job of its own (engine/Job.h), and its stop. The scan fills a store of its own; its hits go over to the
// model, and the progress reports and the end arrive on the window's thread in the order the scan
// raised them. The window is disabled while the scan runs; "Abbrechen", the progress window's
// close box and a request to close the main window all end the walk early, keeping what it has
// found.
//
// A scan stuck in a system call (a stalled network share or FUSE volume) holds nothing up: a
// cancelled search ends for the window a moment after the request whether or not the scan has
// noticed it, and the scan's worker then ends by itself when the call returns, its late reports
// dropped. Until it has, a new search is refused.
//
// Volumes read directly (an image, a device, a folder on a kernel NTFS mount) are opened by the
// job too: that reads the volume and may flush a mounted one. A volume that cannot be opened ends
// the search with the reason as its error, never as a search without hits.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/DirectVolume.h"
#include "engine/FolderCheck.h"
#include "ui/DisabledWindow.h"
#include "ui/WorkRun.h"

class QWidget;
class ResultModel;
class TFileObject;
class TFormProgress;
class Tmfs;
struct ScanStarts;

class SearchRun : public QObject {
    Q_OBJECT
public:
    // The hits go to `model`.
    SearchRun(QWidget* window, ResultModel* model);
    ~SearchRun() override;
    SearchRun(const SearchRun&) = delete;
    SearchRun& operator=(const SearchRun&) = delete;

    // Why `folder` cannot be searched, as CheckFolder found it (`check`), in the words of the
    // notice; empty when it can.
    static QString folderProblem(const std::string& folder, const FolderCheck& check);
    // Why no search can start now (a cancelled scan still waits for a system call); empty when
    // one can.
    QString busyProblem() const;

    // Starts the scan of every file and folder below `folder`, hidden ones included, with WSL
    // sidecar files as streams when `sidecars` is set, where `check` (which folderProblem found
    // fit) says its streams are: through the file system, or from its device. Its hits are
    // appended to the model's rows. Returns at once; finished tells when it has ended.
    void start(const std::string& folder, const FolderCheck& check, bool sidecars);
    // Starts the scan of the NTFS volumes of an image or device (all of them, or the one at the
    // path's offset), from the folder the path names inside them.
    void startImage(const VolumePath& image);
    // Asks a running scan to stop at its next entry.
    void cancel();

    bool Searching() const { return SearchProgress_ != nullptr; }
    TFormProgress* SearchProgress() const { return SearchProgress_; }
    // What the last search found out about the volumes it read directly: what may make its listing
    // out of date (marked dirty, a journal not clean, hibernated), a line per state and volume, and
    // the volumes of an image it left out (those without the folder asked for).
    const QStringList& volumeNotices() const { return volumeNotices_; }

signals:
    // The search has ended and the progress window is gone: `error` is the text of the error
    // that ended the scan, empty when it ran to its end or was stopped. The model has the hits
    // and, unless the scan was left behind in a hanging call, its counts of what it walked.
    void finished(const QString& error);

private:
    // What the scan hands over: a hit, the path of a folder it has reached, a note on the state of
    // a volume it reads, or why the volumes to scan could not be opened.
    struct Event {
        std::unique_ptr<TFileObject> hit;
        std::string path;
        std::string volumeNotice;
        std::string openError;
    };
    // Adds what the scan starts from; false when that fails, with the reasons in `problems`,
    // which otherwise name what was left out (a volume of an image that lacks the folder).
    using OpenStarts = std::function<bool(ScanStarts& starts, std::vector<std::string>& problems)>;

    void startScan(OpenStarts open, bool sidecars);

    void takeEvents(std::vector<Event>& events);
    void scanEnded(const WorkRun<Event>::End& end);
    void finish(const QString& error);

    QWidget* window_;
    ResultModel* model_;
    WorkRun<Event> run_{this};
    std::shared_ptr<Tmfs> scan_;  // the scan's own store, shared with its work for Cancel
    TFormProgress* SearchProgress_ = nullptr;
    std::optional<DisabledWindow> disabled_;
    QString openError_;
    QStringList volumeNotices_;
};

// One search of the window: the progress window, the scan of the selected folder on a thread of
// its own, and its stop. The scan fills a store of its own; each hit moves over to the window's
// store on the window's thread, and the progress reports, the hits and the end arrive there in
// the order the scan raised them. The window is disabled while the scan runs; "Abbrechen", the
// progress window's close box and a request to close the main window all end the walk early,
// keeping what it has found.
//
// A scan stuck in a system call (a stalled network share or FUSE volume) holds nothing up: a
// cancelled search ends for the window a moment after the request whether or not the scan has
// noticed it, and the scan's thread then ends by itself when the call returns, its late reports
// dropped. Until it has, a new search is refused.
#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <string>

#include "ui/DisabledWindow.h"

class QTimer;
class QWidget;
class TFormProgress;
class Tmfs;

class SearchRun : public QObject {
    Q_OBJECT
public:
    explicit SearchRun(QWidget* window);
    ~SearchRun() override;
    SearchRun(const SearchRun&) = delete;
    SearchRun& operator=(const SearchRun&) = delete;

    // Why `folder` cannot be searched, in the words of the notice; empty when it can.
    static QString folderProblem(const std::string& folder);
    // Why no search can start now (a cancelled scan still waits for a system call); empty when
    // one can.
    QString busyProblem() const;

    // Starts the scan of every file and folder below `folder`, hidden ones included, into the
    // empty `store`, with WSL sidecar files as streams when `sidecars` is set. Returns at once;
    // hitsAdded and finished tell what follows. `store` must outlive the search.
    void start(Tmfs& store, const std::string& folder, bool sidecars);
    // Asks a running scan to stop at its next entry.
    void cancel();

    bool Searching() const { return store_ != nullptr; }
    TFormProgress* SearchProgress() const { return SearchProgress_; }

signals:
    // Hits have been added at the end of the store.
    void hitsAdded();
    // The search has ended and the progress window is gone: `error` is the text of the error
    // that ended the scan, empty when it ran to its end or was stopped. The store holds the hits
    // and, unless the scan was left behind in a hanging call, its counts of what it walked.
    void finished(const QString& error);

private:
    struct Job;

    void takeEvents();
    void finish(const QString& error);
    void leaveScanBehind();

    QWidget* window_;
    Tmfs* store_ = nullptr;  // the window's store, while a search runs
    std::shared_ptr<Job> job_;  // the scan's thread and what it hands over; kept until it ends
    TFormProgress* SearchProgress_ = nullptr;
    std::optional<DisabledWindow> disabled_;
    QTimer* patience_ = nullptr;  // how long a cancelled scan may take to notice
};

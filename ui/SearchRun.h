// One search of the window: the progress window, the scan of the selected folder on the
// user-interface thread, and its stop. The window is disabled while the scan runs and stays alive
// only through the events processed from the scan's progress callback; "Abbrechen", the progress
// window's close box and a request to close the main window all end the walk early, keeping what
// it has found.
#pragma once

#include <QString>

#include <string>

class QWidget;
class TFormProgress;
class Tmfs;

class SearchRun {
public:
    explicit SearchRun(QWidget* window) : window_(window) {}
    SearchRun(const SearchRun&) = delete;
    SearchRun& operator=(const SearchRun&) = delete;

    // Why `folder` cannot be searched, in the words of the notice; empty when it can.
    static QString folderProblem(const std::string& folder);

    // Scans every file and folder below `folder`, hidden ones included, into `store`, with WSL
    // sidecar files as streams when `sidecars` is set. Answers the text of the error that ended
    // the scan, empty when it ran to its end or was stopped.
    QString run(Tmfs& store, const std::string& folder, bool sidecars);
    // Asks a running scan to stop at its next entry.
    void cancel();

    bool Searching() const { return store_ != nullptr; }
    TFormProgress* SearchProgress() const { return SearchProgress_; }

private:
    void ScanProgress(Tmfs& Sender, const std::string& Path);

    QWidget* window_;
    Tmfs* store_ = nullptr;  // the store being filled, while a scan runs
    TFormProgress* SearchProgress_ = nullptr;
    int ProgressCount = 0;
};

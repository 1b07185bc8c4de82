// "Ergebnisse exportieren …": the result list as shown, in its order, into a file for other
// programs: CSV for spreadsheets or JSON Lines (one object per entry, the same as the command
// line's --json), both written by the shared writers of report/. The file takes its name only
// when it is whole. The work runs on a job of its own, on shares of the entries in the order of
// the moment it starts, reading their origins from the disk as it goes: the window stays usable
// meanwhile (a sort or an action changes nothing of what is written), and a progress window that
// appears when it takes a while can stop it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "ui/WorkProgress.h"
#include "ui/WorkRun.h"

class QWidget;
class ResultModel;
class TFileObject;

class ResultExport : public QObject {
    Q_OBJECT
public:
    enum class Format { Csv, JsonLines };

    explicit ResultExport(QWidget* window);

    // Asks for the file and writes the rows of `model` into it. Failures are told in a notice
    // that waits; a stopped export leaves no file. While an export still runs, another is refused
    // with a notice.
    void run(const ResultModel& model);
    // Asks a running export to stop at its next entry; ended follows.
    void cancel() { run_.cancel(); }
    bool Exporting() const { return run_.active(); }

    // The format of a target: by the extension of its name where that is one of the formats',
    // else by the file type chosen in the dialog.
    static Format formatOf(const QString& path, const QString& nameFilter);

signals:
    // The export has ended for the window (after its notice).
    void ended();

private:
    enum class Outcome { Written, Stopped, Failed };
    // What the export's work reports: how many entries are written, and at its end how it went.
    struct Progress {
        int written = 0;
        bool done = false;
        Outcome outcome = Outcome::Stopped;
        std::string error;
    };

    static void write(const std::vector<std::shared_ptr<const TFileObject>>& entries,
                      const std::string& target, bool replace, Format format,
                      Job<Progress>::Context& context);
    void exportEnded(const WorkRun<Progress>::End& end);

    QWidget* window_;
    WorkRun<Progress> run_{this};
    QPointer<WorkProgress> progress_;
    Progress last_;
};

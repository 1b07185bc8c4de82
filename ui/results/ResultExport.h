// "Ergebnisse exportieren …": the result list as shown, in its order, into a file for other
// programs: CSV for spreadsheets or JSON Lines (one object per entry, the same as the command
// line's --json), both written by the shared writers of report/. The file takes its name only
// when it is whole. The work runs on the user-interface thread with a progress window that
// appears when it takes a while and can stop it; the entries' origins are read from the disk as
// it goes.
#pragma once

#include <QCoreApplication>
#include <QString>

#include <string>

class QWidget;
class Tmfs;

class ResultExport {
    Q_DECLARE_TR_FUNCTIONS(ResultExport)

public:
    enum class Format { Csv, JsonLines };

    explicit ResultExport(QWidget* window) : window_(window) {}
    ResultExport(const ResultExport&) = delete;
    ResultExport& operator=(const ResultExport&) = delete;

    // Asks for the file and writes the first `rows` entries of `store` into it. Failures are told
    // in a notice that waits; a stopped export leaves no file.
    void run(Tmfs& store, int rows);
    // Asks a running export to stop at its next entry.
    void cancel() { cancelled_ = true; }
    bool Exporting() const { return exporting_; }

    // The format of a target: by the extension of its name where that is one of the formats',
    // else by the file type chosen in the dialog.
    static Format formatOf(const QString& path, const QString& nameFilter);

private:
    enum class Outcome { Written, Stopped, Failed };
    Outcome write(Tmfs& store, int rows, const std::string& target, bool replace, Format format,
                  std::string& error);

    QWidget* window_;
    bool exporting_ = false;
    bool cancelled_ = false;
};

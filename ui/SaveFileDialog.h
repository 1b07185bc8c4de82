// Asks the user where to write a file: the desktop's save dialog, then, for a file that is there
// already, the program's own question whether to replace it (No goes back to the dialog).
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

struct SaveTarget {
    QString path;
    bool replace = false;  // the user agreed to replace the file that is there
    QString nameFilter;  // the file type chosen in the dialog
};

// Why nothing may be written to a path, whatever the user says; empty when it may.
using SaveRefusal = std::function<QString(const QString& path)>;

// `nameFilters` as Qt writes them ("CSV-Datei (*.csv)"); a name typed without an extension gets
// that of the chosen file type. A name that `refusal` refuses is refused in a notice, before any
// question, and the dialog comes back. None when the user cancelled.
std::optional<SaveTarget> askSaveTarget(QWidget* parent, const QString& title, const QString& suggestedPath,
                                        const QStringList& nameFilters, const SaveRefusal& refusal = {});

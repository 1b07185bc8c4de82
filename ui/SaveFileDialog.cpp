#include "ui/SaveFileDialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include "dialogs/Dialog.h"

namespace {

// ".csv" from "CSV-Datei (*.csv *.txt)"; empty for "Alle Dateien (*)".
QString suffixOf(const QString& nameFilter)
{
    static const QRegularExpression pattern(QStringLiteral("\\(\\*(\\.[^ )*?]+)"));
    const QRegularExpressionMatch match = pattern.match(nameFilter);
    return match.hasMatch() ? match.captured(1) : QString();
}

bool existsAsName(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

}  // namespace

std::optional<SaveTarget> askSaveTarget(QWidget* parent, const QString& title, const QString& suggestedPath,
                                        const QStringList& nameFilters, const SaveRefusal& refusal)
{
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The question comes from the program's own message box, after the extension is in place.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(nameFilters);
    // Only Qt's own dialog shows these; the desktop's dialog speaks the desktop's language.
    dialog.setLabelText(QFileDialog::LookIn, QCoreApplication::translate("SaveFileDialog", "Suchen in:"));
    dialog.setLabelText(QFileDialog::FileName, QCoreApplication::translate("SaveFileDialog", "Dateiname:"));
    dialog.setLabelText(QFileDialog::FileType, QCoreApplication::translate("SaveFileDialog", "Dateityp:"));
    dialog.setLabelText(QFileDialog::Accept, QCoreApplication::translate("SaveFileDialog", "&Speichern"));
    dialog.setLabelText(QFileDialog::Reject, QCoreApplication::translate("SaveFileDialog", "Abbrechen"));
    dialog.selectFile(suggestedPath);

    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        SaveTarget target{dialog.selectedFiles().front(), false, dialog.selectedNameFilter()};
        if (QFileInfo(target.path).suffix().isEmpty())
            target.path += suffixOf(target.nameFilter);
        // Refused before anything is asked: a question whether to replace a file that is then
        // not replaced after all would be a promise broken.
        if (const QString why = refusal ? refusal(target.path) : QString(); !why.isEmpty()) {
            ShowCountdownMessage(QCoreApplication::translate("SaveFileDialog",
                                                             "Dorthin kann nicht gespeichert "
                                                             "werden:\n%1\n%2")
                                     .arg(QDir::toNativeSeparators(target.path), why),
                                 0);
            dialog.selectFile(target.path);
            continue;
        }
        if (!existsAsName(target.path))
            return target;
        const QString question =
            QCoreApplication::translate("SaveFileDialog", "Die Datei\n")
            + QDir::toNativeSeparators(target.path)
            + QCoreApplication::translate("SaveFileDialog", "\ngibt es schon.\n\nSoll sie ersetzt werden?");
        if (ConfirmedByUser(question)) {
            target.replace = true;
            return target;
        }
        dialog.selectFile(target.path);
    }
}

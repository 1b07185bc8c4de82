/*
 * Fills the status bar's note from a search's count of unreadable folders and the paths it knows,
 * and opens a dialog of them when the link is clicked. setFolders keeps both for the hint and for
 * showList, and moreText tells how many of the count the known paths leave out.
 */
#include "ui/FailedFolders.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "tools/qenTools.h"
#include "ui/EngineText.h"

namespace {

// The hint names this many; the list shows all that are known.
constexpr int PathsInHint = 20;

QString dotted(int value) { return QString::fromStdString(IntToDottedStr(value)); }

}  // namespace

FailedFoldersNote::FailedFoldersNote(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setContentsMargins(4, 0, 4, 0);
    // Any link in the note opens the list; which href was clicked is not looked at.
    connect(this, &QLabel::linkActivated, this, &FailedFoldersNote::showList);
    hide();
}

void FailedFoldersNote::setFolders(int count, const std::vector<std::string>& paths)
{
    count_ = count;
    paths_.clear();
    for (const std::string& path : paths)
        paths_ << fromEngineText(path);
    // A count of zero or less clears and hides the note, and clear also drops the paths just
    // stored.
    if (count_ <= 0) {
        clear();
        return;
    }
    setText(QStringLiteral("<a href=\"list\">Nicht lesbare Ordner: %1</a>").arg(dotted(count_)));
    // Example: a count of 50 with 30 known paths names 20 in the hint, and moreText(20) adds "…
    // und 30 weitere".
    const int shown = std::min<int>(PathsInHint, paths_.size());
    setToolTip(QStringLiteral("Diese Ordner konnten nicht gelesen werden:\n")
               + paths_.mid(0, shown).join('\n') + moreText(shown)
               + QStringLiteral("\n(Klicken zeigt die Liste)"));
    show();
}

void FailedFoldersNote::clear()
{
    count_ = 0;
    paths_.clear();
    QLabel::clear();
    setToolTip(QString());
    hide();
}

QString FailedFoldersNote::moreText(int shown) const
{
    // Empty when the count is no larger than what is shown.
    return count_ > shown ? QStringLiteral("\n… und %1 weitere").arg(dotted(count_ - shown)) : QString();
}

void FailedFoldersNote::showList()
{
    // Modal and on the stack: exec returns when OK accepts it, and the child widgets go with the
    // dialog.
    QDialog list(window());
    list.setWindowTitle(QStringLiteral("Nicht lesbare Ordner"));
    auto* layout = new QVBoxLayout(&list);
    layout->addWidget(new QLabel(QStringLiteral("Diese Ordner konnten nicht gelesen werden; was in ihnen "
                                                "liegt, wurde nicht durchsucht:"),
                                 &list));
    // All known paths are listed here, and moreText adds only what the count holds beyond them: 50
    // with 30 known adds "… und 20 weitere".
    auto* paths = new QPlainTextEdit(paths_.join('\n') + moreText(paths_.size()), &list);
    paths->setReadOnly(true);
    paths->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(paths);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &list);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&ok"));
    connect(buttons, &QDialogButtonBox::accepted, &list, &QDialog::accept);
    layout->addWidget(buttons);
    list.resize(560, 320);
    list.exec();
}

/*
 * Keeps a status-bar note for one kind of path that could not be read whole. setPaths stores the
 * count and the engine's paths, then shows a link with the grouped count and a tooltip naming at
 * most PathsInHint of the paths; a count of zero or less clears and hides the note. Clicking the
 * link calls showList, which opens a modal dialog with every known path. The count may exceed the
 * known paths, so the hint and the list each end with a line counting the rest. textsOf picks the
 * wording for the note's kind.
 */
#include "ui/results/UnreadPathsNote.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/Translation.h"
#include "tools/EngineText.h"
#include "ui/PlainToolTip.h"

namespace {

// The hint names this many; the list shows all that are known.
constexpr int PathsInHint = 20;

QString grouped(int value) { return QString::fromStdString(platform::groupedNumber(value)); }

// Untranslated source strings, marked for extraction and passed through tr() only when used, so
// each text follows the translation active at that moment.
struct NoteTexts {
    const char* link;  // with %1 for the count
    const char* hint;  // above the paths in the hint
    const char* title;  // of the list
    const char* intro;  // above the paths in the list
};

const NoteTexts& textsOf(UnreadPathsNote::Kind kind)
{
    static const NoteTexts folders{
        QT_TRANSLATE_NOOP("UnreadPathsNote", "Nicht lesbare Ordner: %1"),
        QT_TRANSLATE_NOOP("UnreadPathsNote", "Diese Ordner konnten nicht gelesen werden:"),
        QT_TRANSLATE_NOOP("UnreadPathsNote", "Nicht lesbare Ordner"),
        QT_TRANSLATE_NOOP("UnreadPathsNote",
                          "Diese Ordner konnten nicht gelesen werden; was in ihnen liegt, wurde nicht "
                          "durchsucht:")};
    static const NoteTexts streamLists{
        QT_TRANSLATE_NOOP("UnreadPathsNote", "Nicht vollständig lesbare Einträge: %1"),
        QT_TRANSLATE_NOOP("UnreadPathsNote", "Von diesen Einträgen ließen sich nicht alle Streams lesen:"),
        QT_TRANSLATE_NOOP("UnreadPathsNote", "Nicht vollständig lesbare Einträge"),
        QT_TRANSLATE_NOOP("UnreadPathsNote",
                          "Diese Einträge tragen mehr Attribute, als sich auflisten lassen. Gezeigt werden "
                          "nur ihre Streams, nach denen sich beim Namen fragen lässt (Zone.Identifier, die "
                          "Herkunftsmarken):")};
    // Any kind other than Folders gets the stream-list texts.
    return kind == UnreadPathsNote::Folders ? folders : streamLists;
}

}  // namespace

UnreadPathsNote::UnreadPathsNote(Kind kind, QWidget* parent) : QLabel(parent), kind_(kind)
{
    // A link of our own words and a count; the paths it stands for go only into plain text.
    setTextFormat(Qt::RichText);
    setContentsMargins(4, 0, 4, 0);
    connect(this, &QLabel::linkActivated, this, &UnreadPathsNote::showList);
    // Stays hidden until setPaths gets a positive count.
    hide();
}

void UnreadPathsNote::setPaths(int count, const std::vector<std::string>& paths)
{
    count_ = count;
    paths_.clear();
    for (const std::string& path : paths)
        paths_ << fromEngineText(path);
    // The paths are converted before this check, but clear() drops them again.
    if (count_ <= 0) {
        clear();
        return;
    }
    setText(QStringLiteral("<a href=\"list\">%1</a>").arg(tr(textsOf(kind_).link).arg(grouped(count_))));
    // With 30 known paths and a count of 35, the hint names 20 paths and moreText(20) adds "… und
    // 15 weitere".
    const int shown = std::min<int>(PathsInHint, paths_.size());
    setToolTip(plainToolTip(tr(textsOf(kind_).hint) + '\n' + paths_.mid(0, shown).join('\n') + moreText(shown)
                            + tr("\n(Klicken zeigt die Liste)")));
    show();
}

void UnreadPathsNote::clear()
{
    count_ = 0;
    paths_.clear();
    QLabel::clear();
    setToolTip(QString());
    hide();
}

QString UnreadPathsNote::moreText(int shown) const
{
    // Counts against count_, not against the known paths: with a count of 35 and 30 known paths,
    // the list ends with "… und 5 weitere".
    return count_ > shown ? tr("\n… und %1 weitere").arg(grouped(count_ - shown)) : QString();
}

void UnreadPathsNote::showList()
{
    QDialog list(window());
    list.setWindowTitle(tr(textsOf(kind_).title));
    auto* layout = new QVBoxLayout(&list);
    auto* intro = new QLabel(tr(textsOf(kind_).intro), &list);
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* paths = new QPlainTextEdit(paths_.join('\n') + moreText(paths_.size()), &list);
    paths->setReadOnly(true);
    paths->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(paths);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &list);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("&ok"));
    connect(buttons, &QDialogButtonBox::accepted, &list, &QDialog::accept);
    layout->addWidget(buttons);
    list.resize(560, 320);
    // Blocks until OK; the dialog and its child widgets go when it leaves scope.
    list.exec();
}

// Names that read like markup stay text wherever the window shows them. A folder another user
// names "<img src=&#47;…>" (entities for "/") would, taken for rich text, have Qt load that
// "picture" from the disk: a FIFO hangs the window for good, /dev/zero ends the program. Every
// label of the window, the progress window, the message box, the list of unread folders and the
// About box is checked after such names went through it: plain text, or a rich text of our own
// words that carries none of them; no tooltip carries them unescaped.
#include <QtTest>

#include <QLabel>
#include <QListWidget>
#include <QTextDocumentFragment>
#include <QToolTip>

#include <sys/stat.h>

#include "dialogs/About.h"
#include "dialogs/Dialog.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Unprivileged.h"
#include "tests/ui/SearchedWindow.h"
#include "ui/ShellTree.h"
#include "ui/Unit1.h"
#include "ui/progress.h"
#include "ui/results/ResultModel.h"
#include "ui/results/UnreadPathsNote.h"
#include "ui/streams/OriginView.h"

namespace {

// Markup in names (which hold no "/"): a picture from a path, and bold type. None may reach a
// widget as markup.
const QString Picture = QStringLiteral("<img src=&#47;nonexistent&#47;qen.png>");
const QString Bold = QStringLiteral("<b>qen");
const QString Hostile = Picture + ' ' + Bold;

bool hasRawMarkup(const QString& text)
{
    return text.contains(QStringLiteral("<img")) || text.contains(Bold);
}

// What a rich text reads as.
QString rendered(const QString& html) { return QTextDocumentFragment::fromHtml(html).toPlainText(); }

QString nameOf(const QWidget* widget)
{
    return QString::fromLatin1(widget->metaObject()->className()) + ' ' + widget->objectName() + " \""
           + (qobject_cast<const QLabel*>(widget) ? static_cast<const QLabel*>(widget)->text() : QString())
           + '"';
}

// The labels under `top` (and `top`) that could take text for markup, and the tooltips that
// carry the names' markup as it is. A label may be rich only as a status bar note (a link of our
// own words) or as Qt's tooltip, and then carry none of the names' markup as it is.
QStringList unsafeTexts(QWidget* top)
{
    QStringList problems;
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    widgets.prepend(top);
    for (QWidget* widget : widgets) {
        if (hasRawMarkup(widget->toolTip()))
            problems << nameOf(widget) + " has the tooltip " + widget->toolTip();
        auto* label = qobject_cast<QLabel*>(widget);
        if (!label || label->text().isEmpty())  // a picture
            continue;
        const bool richByDesign =
            qobject_cast<UnreadPathsNote*>(label) || label->objectName() == QStringLiteral("qtooltip_label");
        if (richByDesign ? hasRawMarkup(label->text()) : label->textFormat() != Qt::PlainText)
            problems << nameOf(label) + " is not plain text";
    }
    return problems;
}

// Checks every modal dialog that opens while it lives, then closes it; keeps each one's text.
class DialogAudit : public QObject {
public:
    DialogAudit()
    {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            problems << unsafeTexts(dialog);
            if (auto* message = qobject_cast<TMessageForm*>(dialog)) {
                texts << message->GetDialogText();
                message->done(1);
            } else {
                texts << dialog->windowTitle();
                dialog->done(1);
            }
        });
        timer_.start();
    }
    QStringList texts;
    QStringList problems;

private:
    QTimer timer_;
};

}  // namespace

class TestMarkupNames : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void windowProgressAndStatusBar();
    void noticeAndAboutBox();

private:
    QTemporaryDir config_;
    QTemporaryDir tree_;
    QString folder_;  // named with markup, holding many folders
    QString locked_;  // unreadable, named with markup
    QString download_;  // with markup in its name and in the address it came from
};

void TestMarkupNames::initTestCase()
{
    QVERIFY(config_.isValid() && tree_.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
    QApplication::setQuitOnLastWindowClosed(false);
    SetCountdownTickForTesting(200);
    QVERIFY(chmod(QFile::encodeName(tree_.path()).constData(), 0755) == 0);
    folder_ = tree_.path() + '/' + Hostile;
    for (int i = 0; i < 30; ++i)
        QVERIFY(QDir().mkpath(folder_ + QStringLiteral("/d%1").arg(i)));
    setStream(folder_, "user.Note", "n");
    download_ = folder_ + '/' + Bold + ' ' + QString(80, 'x') + ".exe";
    writeFile(download_, "MZ");
    setStream(download_, "user.Zone.Identifier",
              "[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=https://example.org/" + Picture.toUtf8() + "\r\n");
    locked_ = folder_ + "/locked " + Hostile;
    QVERIFY(QDir().mkdir(locked_));
    QVERIFY(chmod(QFile::encodeName(locked_).constData(), 0) == 0);
}

void TestMarkupNames::windowProgressAndStatusBar()
{
    const auto unlock = qScopeGuard([&] { chmod(QFile::encodeName(locked_).constData(), 0755); });
    TfrmQuarvent w(QStringList{tree_.path()});
    w.resize(745, 440);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_COMPARE(w.folderTree()->SelectedFolder(), tree_.path());

    // The progress window, while it shows the paths inside the folder.
    QStringList problems;
    bool nameShown = false;
    QTimer watch;
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, &w, [&] {
        if (TFormProgress* progress = w.SearchProgress()) {
            // The label keeps the end of a path it has to shorten.
            nameShown = nameShown || progress->shownText().contains(Bold);
            problems << unsafeTexts(progress);
        }
    });
    watch.start();
    QSignalSpy finished(&w, &TfrmQuarvent::searchFinished);
    {
        Unprivileged asNobody;  // the scan's threads start as this one is then: the folder stays locked
        w.Button1Click();
    }
    QTRY_COMPARE(finished.count(), 1);
    watch.stop();
    QVERIFY(nameShown);
    QCOMPARE(w.model()->rowCount(), 2);

    // The status bar's note of the unread folder, its tooltip, and the list it opens.
    UnreadPathsNote* note = w.failedFolders();
    QVERIFY(note->isVisible());
    QVERIFY2(rendered(note->toolTip()).contains(locked_), qPrintable(note->toolTip()));
    {
        DialogAudit audit;
        note->showList();
        QCOMPARE(audit.texts, QStringList{"Nicht lesbare Ordner"});
        problems << audit.problems;
    }

    // The whole path as the tooltip of a cut row.
    const QModelIndex download = [&] {
        for (int row = 0; row < w.model()->rowCount(); ++row)
            if (w.model()->index(row, 0).data().toString() == download_)
                return w.model()->index(row, 0);
        return QModelIndex();
    }();
    QVERIFY(download.isValid());
    ResultView* list = w.resultList();
    const QPoint at = list->visualRect(download).center();
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY2(!hasRawMarkup(QToolTip::text()), qPrintable(QToolTip::text()));
    QCOMPARE(rendered(QToolTip::text()),
             download_ + '\n' + w.model()->index(download.row(), ResultModel::ColStreams).data().toString());
    QToolTip::hideText();

    // The stream pane and the origin it tells, as text.
    list->selectRow(download.row());
    QVERIFY(paneRead(w));
    QVERIFY(w.streamList()->item(0)->text().contains(download_));
    QVERIFY2(w.originView()->toPlainText().contains("https://example.org/" + Picture),
             qPrintable(w.originView()->toPlainText()));
    problems << unsafeTexts(&w);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
}

void TestMarkupNames::noticeAndAboutBox()
{
    const auto unlock = qScopeGuard([&] { chmod(QFile::encodeName(locked_).constData(), 0755); });
    QVERIFY(chmod(QFile::encodeName(locked_).constData(), 0) == 0);
    // A search refused in a notice that names the folder.
    TfrmQuarvent w(QStringList{locked_});
    w.show();
    QTRY_COMPARE(w.folderTree()->SelectedFolder(), locked_);
    DialogAudit audit;
    {
        Unprivileged asNobody;
        w.Button1Click();
    }
    QCOMPARE(audit.texts.size(), 1);
    QVERIFY2(audit.texts.front().contains("Ordner kann nicht gelesen werden: " + locked_),
             qPrintable(audit.texts.front()));

    // The About box, whatever its fields are given.
    ShowAboutBox(Hostile);
    QCOMPARE(audit.texts.size(), 2);
    QCOMPARE(audit.texts[1], Hostile);
    QVERIFY2(audit.problems.isEmpty(), qPrintable(audit.problems.join('\n')));
}

QTEST_MAIN(TestMarkupNames)
#include "test_markupnames.moc"

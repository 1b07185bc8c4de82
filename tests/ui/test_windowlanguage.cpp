// The window in the user's language, chosen at the start from the environment as the program
// does it: English texts, dates and numbers for an English reader; exactly the German ones for a
// German reader and where no language is set.
#include <QtTest>

#include <QLabel>
#include <QMenuBar>
#include <QTranslator>

#include "dialogs/About.h"
#include "dialogs/Dialog.h"
#include "platform/Translation.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/SearchedWindow.h"
#include "ui/Unit1.h"
#include "ui/WindowLanguage.h"
#include "ui/results/ResultModel.h"
#include "ui/streams/OriginView.h"

namespace {

// One language's expected texts and formats. windowInTheUsersLanguage compares each field with the
// window, its model, a message box or the About box.
struct Expected {
    QString titleEnd;
    QStringList menus;
    QStringList headers;  // date, size, attributes
    QString fileCaption;  // after a search with one hit
    QString dateFormat;  // of the hit's date
    QString size;
    QString notice;  // after a search without hits
    QString aboutStart;
    QString notGiven;  // in the origin of a download that names no address
};

// Used for a German reader, where no language is set, and where LANGUAGE lists German first. The
// size is the 1234-byte a.txt grouped with a dot.
const Expected German{"  –  Alternate Data Streams finden",
                      {"Programm", "Ansicht", "Hilfe"},
                      {"Datum", "Größe", "Attribute"},
                      "Dateien 1",
                      "dd.MM.yyyy hh:mm",
                      "1.234",
                      "Keine Treffer",
                      "Viel Freude mit qen ADS!",
                      "nicht angegeben"};
// Same checks as German, with digits grouped by a comma and an ISO-like date.
const Expected English{"  –  Find Alternate Data Streams",
                       {"Program", "View", "Help"},
                       {"Date", "Size", "Attributes"},
                       "Files 1",
                       "yyyy-MM-dd hh:mm",
                       "1,234",
                       "No hits",
                       "Enjoy qen ADS!",
                       "not given"};

// The text of the first message box that opens, which it then closes.
QString firstNotice(const std::function<void()>& action)
{
    // Stays empty when no TMessageForm opens while action runs.
    QString text;
    QTimer poll;
    poll.setInterval(20);
    // The modal dialog runs its own event loop, so this timer fires inside it and can close the
    // box that blocks action.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<TMessageForm*>(QApplication::activeModalWidget())) {
            text = dialog->GetDialogText();
            dialog->done(1);
        }
    });
    poll.start();
    // The timer keeps polling until action returns.
    action();
    return text;
}

// The About box's text; a picture of the box goes to `picture` when one is named.
QString aboutText(const QString& picture)
{
    QString text;
    // The zero-delay timer fires once the box's modal loop processes events; QTRY_VERIFY waits
    // until the box is the active modal widget.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<TAboutBox*>(QApplication::activeModalWidget()));
        auto* box = qobject_cast<TAboutBox*>(QApplication::activeModalWidget());
        text = box->Comments->text();
        if (!picture.isEmpty())
            box->grab().save(picture);
        // Ending the box with ResultOk lets ShowAboutBox return, so the text is set by then.
        box->done(TAboutBox::ResultOk);
    });
    ShowAboutBox(QStringLiteral("qen ADS"));
    return text;
}

}  // namespace

class TestWindowLanguage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void windowInTheUsersLanguage_data();
    void windowInTheUsersLanguage();

private:
    QTemporaryDir config_;
    QTemporaryDir tree_;
    QTemporaryDir empty_;
};

// Settings go to a private folder. Quitting on the last closed window is off so a closed window
// does not end the run before the next data row.
void TestWindowLanguage::initTestCase()
{
    QVERIFY(config_.isValid() && tree_.isValid() && empty_.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
    QApplication::setQuitOnLastWindowClosed(false);
    SetCountdownTickForTesting(200);
    // 1234 bytes give the size "1.234" or "1,234". The stream has no HostUrl, so the origin reads
    // "not given". plain.txt sits alone in its own folder, so a search there has no hit.
    writeFile(tree_.path() + "/a.txt", QByteArray(1234, 'x'));
    setStream(tree_.path() + "/a.txt", "user.Zone.Identifier", "[ZoneTransfer]\r\nZoneId=3\r\n");
    writeFile(empty_.path() + "/plain.txt", "no streams");
}

// Translators hang off qApp. Removing and deleting them and going back to German lets each row
// choose its language from scratch.
void TestWindowLanguage::cleanup()
{
    for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    platform::useLanguage(platform::UserLanguage::German);
}

void TestWindowLanguage::windowInTheUsersLanguage_data()
{
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<bool>("english");
    QTest::newRow("English locale") << QByteArray("en_US.UTF-8") << QByteArray() << true;
    QTest::newRow("German locale") << QByteArray("de_DE.UTF-8") << QByteArray() << false;
    QTest::newRow("nothing set") << QByteArray() << QByteArray() << false;
    // LANGUAGE outranks LANG here: de first wins over en_GB.
    QTest::newRow("German first in LANGUAGE") << QByteArray("en_GB.UTF-8") << QByteArray("de:en") << false;
}

void TestWindowLanguage::windowInTheUsersLanguage()
{
    QFETCH(QByteArray, lang);
    QFETCH(QByteArray, language);
    QFETCH(bool, english);
    const Expected& expected = english ? English : German;
    // All four are cleared first so neither the test run's environment nor the previous row
    // decides the language.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"})
        qunsetenv(name);
    if (!lang.isEmpty())
        qputenv("LANG", lang);
    if (!language.isEmpty())
        qputenv("LANGUAGE", language);
    // The platform reads the environment first; the window language is then taken from the
    // platform's choice.
    platform::useUserLanguage();
    useWindowLanguage(platform::textLanguage());

    const std::unique_ptr<TfrmQuarvent> w = searchedWindow(tree_.path());
    QVERIFY(w);
    QVERIFY2(w->windowTitle().startsWith("qen ADS  Version  ")
                 && w->windowTitle().endsWith(expected.titleEnd),
             qPrintable(w->windowTitle()));
    QStringList menus;
    for (QAction* menu : w->menuBar()->actions())
        menus << menu->text();
    QCOMPARE(menus, expected.menus);
    const ResultModel& model = *w->model();
    QCOMPARE(model.headerData(ResultModel::ColName, Qt::Horizontal).toString(), expected.fileCaption);
    QCOMPARE((QStringList{model.headerData(ResultModel::ColDate, Qt::Horizontal).toString(),
                          model.headerData(ResultModel::ColSize, Qt::Horizontal).toString(),
                          model.headerData(ResultModel::ColAttributes, Qt::Horizontal).toString()}),
             expected.headers);
    // The date is parsed with the expected format rather than compared, since the file's time is
    // when the test wrote it.
    const QString date = model.index(0, ResultModel::ColDate).data().toString();
    QVERIFY2(QDateTime::fromString(date, expected.dateFormat).isValid(), qPrintable(date));
    QCOMPARE(model.index(0, ResultModel::ColSize).data().toString(), expected.size);
    w->resultList()->selectRow(0);
    QVERIFY(paneRead(*w));
    QVERIFY2(w->originView()->toPlainText().contains(expected.notGiven),
             qPrintable(w->originView()->toPlainText()));
    if (english) {
        const QString picture = QStringLiteral(QEN_TEST_OUTPUT_DIR "/window_english.png");
        QVERIFY(w->grab().save(picture));
        qInfo("English window: %s", qPrintable(picture));
    }

    // A second window on the folder without streams makes a search that ends with the no-hits
    // notice.
    TfrmQuarvent empty(QStringList{empty_.path()});
    empty.show();
    QTRY_COMPARE(empty.folderTree()->SelectedFolder(), empty_.path());
    QVERIFY(firstNotice([&] { QVERIFY(searchToTheEnd(empty)); }).contains(expected.notice));

    QVERIFY(aboutText(english ? QStringLiteral(QEN_TEST_OUTPUT_DIR "/about_english.png") : QString())
                .startsWith(expected.aboutStart));
}

QTEST_MAIN(TestWindowLanguage)
#include "test_windowlanguage.moc"

// The About box: its title and texts, how each way of closing it answers (Enter presses the
// focused button), and that only the web button opens the web address, in the browser the
// desktop has for it, after the box has closed.
#include <QtTest>

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>

#include <sys/stat.h>

#include "dialogs/About.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/TestFiles.h"
#include "ui/Unit1.h"

namespace {

// The test's own desktop: a browser registered for web addresses that writes down what it is
// given, and nothing on the PATH (no xdg-open), so that only GIO can start it.
class Browser {
public:
    Browser()
    {
        const QByteArray root = QFile::encodeName(home_.path());
        const QByteArray program = root + "/browser";
        writeFile(QFile::decodeName(program), "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + opened() + "'\n");
        chmod(program.constData(), 0755);
        writeFile(home_.path() + "/data/applications/qen-test-browser.desktop",
                  "[Desktop Entry]\nType=Application\nName=Browser\nExec='" + program
                      + "' %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
        writeFile(home_.path() + "/config/mimeapps.list",
                  "[Default Applications]\nx-scheme-handler/http=qen-test-browser.desktop\n"
                  "x-scheme-handler/https=qen-test-browser.desktop\n");
        QDir().mkpath(home_.path() + "/empty");
        qputenv("XDG_DATA_HOME", root + "/data");
        qputenv("XDG_CONFIG_HOME", root + "/config");
        qputenv("XDG_DATA_DIRS", root + "/system");
        qputenv("PATH", root + "/empty");
    }
    QByteArray opened() const { return QFile::encodeName(home_.path()) + "/opened"; }

private:
    QTemporaryDir home_;
};

// Runs ShowAboutBox and does `act` to the box once it shows; a box still open after that is
// closed, so that a failing test never waits.
int showAndDo(const std::function<void(TAboutBox&)>& act, const QString& text = QStringLiteral("qen ADS"))
{
    QTimer poll;
    poll.setInterval(10);
    bool acted = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<TAboutBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (acted) {
            box->done(0);
            return;
        }
        acted = true;
        act(*box);
    });
    poll.start();
    return ShowAboutBox(text);
}

}  // namespace

class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void layoutAndTexts();
    void results_data();
    void results();
    void onlyTheWebButtonOpensTheAddress();
};

void TestAbout::layoutAndTexts()
{
    QVERIFY(QUrl(WebAddress()).isValid() && QUrl(WebAddress()).scheme().startsWith("http"));
    showAndDo(
        [](TAboutBox& box) {
            QCOMPARE(box.windowTitle(), QStringLiteral("qen ADS  Version  1.1"));
            QCOMPARE(box.ProductName->text(), QStringLiteral("qen ADS  Version  1.1"));
            QVERIFY(box.ProductName->font().bold());
            QCOMPARE(box.size(), QSize(466, 209));
            QCOMPARE(box.OKButton->text(), QStringLiteral("ok"));
            QVERIFY(WebAddress().contains(box.Button1->text()) && !box.Button1->text().contains("://"));
            QVERIFY(box.Button1->width() >= box.Button1->sizeHint().width());
            QVERIFY(box.Button1->isDefault());
            QVERIFY(box.Comments->text().contains("kostenlos"));
            QVERIFY(box.Comments->text().contains(box.Button1->text()));
            QVERIFY(box.grab().save(QStringLiteral(QEN_TEST_OUTPUT_DIR "/about.png")));
            // The greeting fits its place.
            QVERIFY(box.Comments->heightForWidth(box.Comments->width()) <= box.Comments->height());
            box.OKButton->click();
        },
        QStringLiteral("qen ADS  Version  1.1"));
}

void TestAbout::results_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("Enter: the web button") << "Enter" << 4;
    QTest::newRow("Enter on a focused ok") << "Enter on ok" << 1;
    QTest::newRow("Esc: ok") << "Esc" << 1;
    QTest::newRow("ok clicked") << "ok" << 1;
    QTest::newRow("web button clicked") << "web" << 4;
    QTest::newRow("close box") << "close" << 2;
}

void TestAbout::results()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    const int answer = showAndDo([how](TAboutBox& box) {
        QWidget* focus = box.focusWidget() ? box.focusWidget() : &box;
        if (how == "Enter")
            QTest::keyClick(focus, Qt::Key_Return);
        else if (how == "Enter on ok") {
            box.OKButton->setFocus();
            QTest::keyClick(box.OKButton, Qt::Key_Return);
        } else if (how == "Esc")
            QTest::keyClick(focus, Qt::Key_Escape);
        else if (how == "ok")
            box.OKButton->click();
        else if (how == "web")
            box.Button1->click();
        else
            box.close();
    });
    QCOMPARE(answer, result);
}

void TestAbout::onlyTheWebButtonOpensTheAddress()
{
    Browser browser;
    TfrmQuarvent w(QStringList{});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* info = w.findChild<QAction*>(QStringLiteral("iInfo"));
    QVERIFY(info);

    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        ModalAnswers answers({key});
        info->trigger();
        QCOMPARE(answers.texts, QStringList{w.windowTitle()});
    }
    // Started by GIO, after the box has closed.
    QTRY_COMPARE(readFile(browser.opened()), WebAddress().toUtf8() + '\n');
}

QTEST_MAIN(TestAbout)
#include "test_about.moc"

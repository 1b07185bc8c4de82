// The message box: how each way of closing it ends, the countdown, the layout, Ctrl+C and the
// placement. The modal dialogs are driven from a timer that fires inside their modal loop.
#include "dialogs/Dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using Action = std::function<void(TMessageForm&)>;

// Runs call() while action drives the dialog it shows. A dialog the action leaves open is ended
// with 0xFFFF after a few seconds, so a fault fails the test instead of hanging it.
uint16_t drive(const Action& action, const std::function<uint16_t()>& call)
{
    QTimer::singleShot(0, qApp, [action] {
        QPointer<TMessageForm> form = qobject_cast<TMessageForm*>(QApplication::activeModalWidget());
        if (!form)
            return;
        QTimer::singleShot(5000, form, [form] { form->done(0xFFFF); });
        action(*form);
    });
    return call();
}

uint16_t driveDialog(const Action& action, const QString& msg, TMessageKind kind, TDialogButtons buttons,
                     int seconds = 0)
{
    return drive(action, [&] { return CountdownMessageDlg(msg, kind, buttons, seconds); });
}

// A key as the user types it: to the focused control, from where the dialog sees what it leaves.
void press(TMessageForm& form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = form.focusWidget() ? form.focusWidget() : &form;
    QTest::keyClick(target, key, modifiers);
}

QPushButton* button(TMessageForm& form, const char* name) { return form.findChild<QPushButton*>(name); }
QLabel* band(TMessageForm& form) { return form.findChild<QLabel*>("BPanel"); }
QTimer* countdown(TMessageForm& form)
{
    return form.findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
}

const TDialogButtons allButtons =
    Buttons({dbYes, dbNo, dbOK, dbCancel, dbAbort, dbRetry, dbIgnore, dbAll, dbNoToAll, dbYesToAll, dbHelp});

}  // namespace

Q_DECLARE_METATYPE(TDialogButtons)

class DialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetCountdownTickForTesting(5); }

    void mulDivRounds_data();
    void mulDivRounds();
    void layoutFromCharSize();
    void layoutWithWideGroupAndCaptions();

    void buttonResults_data();
    void buttonResults();
    void enterAndEsc_data();
    void enterAndEsc();
    void escWithoutCancelButtonDoesNothing();
    void helpDoesNotClose();
    void closeBox();
    void noCloseBoxWithoutButtons();

    void countdownBand_data();
    void countdownBand();
    void countdownWithButtonsKeepsBandEmpty();
    void noTimerWithoutSeconds();

    void builtLayout();
    void textAreaWidth();
    void captionAndIcon_data();
    void captionAndIcon();
    void messageShownLiterally();

    void ctrlCCopiesText();
    void otherModifiersCopyNothing_data();
    void otherModifiersCopyNothing();

    void centredOnActiveWindow();
    void centredOnScreenWithoutOwner();
    void ownerDestroyedWhileOpen();

    void renderPictures();
};

void DialogTest::mulDivRounds_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("c");
    QTest::addColumn<int>("expected");
    QTest::newRow("exact") << 6 << 6 << 4 << 9;
    QTest::newRow("up") << 6 << 13 << 8 << 10;
    QTest::newRow("down") << 50 << 7 << 4 << 88;
    QTest::newRow("half away from zero") << 5 << 1 << 2 << 3;
    QTest::newRow("negative half") << -5 << 1 << 2 << -3;
    QTest::newRow("negative divisor") << 6 << 13 << -8 << -10;
    QTest::newRow("no overflow") << 100000 << 100000 << 100000 << 100000;
}

void DialogTest::mulDivRounds()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, c);
    QFETCH(int, expected);
    QCOMPARE(mulDiv(a, b, c), expected);
}

void DialogTest::layoutFromCharSize()
{
    // 6 x 13 characters, two buttons with short captions, a two-line text 150 wide.
    const DialogLayout l = calcDialogLayout(QSize(6, 13), 2, 40, QSize(150, 26));
    QCOMPARE(l.horzMargin, 9);
    QCOMPARE(l.vertMargin, 10);
    QCOMPARE(l.horzSpacing, 12);
    QCOMPARE(l.vertSpacing, 13);
    QCOMPARE(l.buttonWidth, 75);
    QCOMPARE(l.buttonHeight, 23);
    QCOMPARE(l.buttonSpacing, 6);
    QCOMPARE(l.groupWidth, 156);
    // text 150 + spacing 12 + icon 32 = 194 beats the group; the icon's 32 beats the text's 26
    QCOMPARE(l.clientSize, QSize(194 + 18, 32 + 23 + 13 + 20));
    QCOMPARE(l.iconRect, QRect(9, 10, 32, 32));
    QCOMPARE(l.messageRect, QRect(9 + 32 + 12, 10, 150, 26));
    QCOMPARE(l.bandHeight, 20 + 23 - 2);
    // the group ends one horizontal spacing before the right edge, below the text
    QCOMPARE(l.buttonRect(0), QRect(212 - 156 - 12, 32 + 10 + 13, 75, 23));
    QCOMPARE(l.buttonRect(1), QRect(212 - 12 - 75, 55, 75, 23));
}

void DialogTest::layoutWithWideGroupAndCaptions()
{
    // A caption wider than the least width widens every button; the group then sets the width.
    const DialogLayout l = calcDialogLayout(QSize(6, 13), 3, 100, QSize(20, 60));
    QCOMPARE(l.buttonWidth, 108);
    QCOMPARE(l.groupWidth, 3 * 108 + 2 * 6);
    QCOMPARE(l.clientSize, QSize(336 + 18, 60 + 23 + 13 + 20));
    QCOMPARE(l.buttonRect(0).left(), 18 - 12);
    QCOMPARE(l.buttonRect(2).right() + 1, l.clientSize.width() - 12);
    QCOMPARE(l.buttonRect(0).top(), 60 + 10 + 13);

    const DialogLayout none = calcDialogLayout(QSize(6, 13), 0, 0, QSize(20, 10));
    QCOMPARE(none.groupWidth, 0);
    QCOMPARE(none.clientSize.width(), 20 + 12 + 32 + 18);
}

void DialogTest::buttonResults_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("expected");
    const std::pair<const char*, int> table[] = {
        {"Yes", 6},   {"No", 7},     {"OK", 1},  {"Cancel", 2},  {"Abort", 3},
        {"Retry", 4}, {"Ignore", 5}, {"All", 8}, {"NoToAll", 9}, {"YesToAll", 10}};
    for (const auto& [name, expected] : table)
        QTest::newRow(name) << QString::fromLatin1(name) << expected;
}

void DialogTest::buttonResults()
{
    QFETCH(QString, name);
    QFETCH(int, expected);
    const uint16_t result =
        driveDialog([&](TMessageForm& form) { form.findChild<QPushButton*>(name)->click(); },
                    QStringLiteral("Alle Knöpfe"), mkConfirmation, allButtons);
    QCOMPARE(int(result), expected);
}

void DialogTest::enterAndEsc_data()
{
    QTest::addColumn<TDialogButtons>("buttons");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    QTest::newRow("Yes No, Enter") << Buttons({dbYes, dbNo}) << int(Qt::Key_Return) << 6;
    QTest::newRow("Yes No, Esc") << Buttons({dbYes, dbNo}) << int(Qt::Key_Escape) << 7;
    QTest::newRow("OK, Enter") << Buttons({dbOK}) << int(Qt::Key_Enter) << 1;
    QTest::newRow("OK, Esc") << Buttons({dbOK}) << int(Qt::Key_Escape) << 1;
    QTest::newRow("OK Cancel, Enter") << Buttons({dbOK, dbCancel}) << int(Qt::Key_Return) << 1;
    QTest::newRow("OK Cancel, Esc") << Buttons({dbOK, dbCancel}) << int(Qt::Key_Escape) << 2;
    QTest::newRow("Yes No Cancel, Esc") << Buttons({dbYes, dbNo, dbCancel}) << int(Qt::Key_Escape) << 2;
    QTest::newRow("Abort Retry Ignore, Enter")
        << Buttons({dbAbort, dbRetry, dbIgnore}) << int(Qt::Key_Return) << 4;
}

void DialogTest::enterAndEsc()
{
    QFETCH(TDialogButtons, buttons);
    QFETCH(int, key);
    QFETCH(int, expected);
    const uint16_t result = driveDialog([&](TMessageForm& form) { press(form, Qt::Key(key)); },
                                        QStringLiteral("Weiter?"), mkConfirmation, buttons);
    QCOMPARE(int(result), expected);
}

void DialogTest::escWithoutCancelButtonDoesNothing()
{
    bool stayedOpen = false;
    const uint16_t result = driveDialog(
        [&](TMessageForm& form) {
            press(form, Qt::Key_Escape);
            QCoreApplication::processEvents();
            stayedOpen = form.isVisible();
            button(form, "Abort")->click();
        },
        QStringLiteral("Abbrechen?"), mkError, Buttons({dbAbort, dbRetry, dbIgnore}));
    QVERIFY(stayedOpen);
    QCOMPARE(int(result), 3);
}

void DialogTest::helpDoesNotClose()
{
    bool stayedOpen = false;
    const uint16_t result = driveDialog(
        [&](TMessageForm& form) {
            button(form, "Help")->click();
            QCoreApplication::processEvents();
            stayedOpen = form.isVisible();
            button(form, "OK")->click();
        },
        QStringLiteral("Hilfe?"), mkInformation, Buttons({dbOK, dbHelp}));
    QVERIFY(stayedOpen);
    QCOMPARE(int(result), 1);
}

void DialogTest::closeBox()
{
    bool hasCloseBox = false;
    const uint16_t result = driveDialog(
        [&](TMessageForm& form) {
            hasCloseBox = form.windowFlags().testFlags(Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
            form.close();
        },
        QStringLiteral("Löschen?"), mkConfirmation, Buttons({dbYes, dbNo}));
    QVERIFY(hasCloseBox);
    QCOMPARE(int(result), 2);
}

void DialogTest::noCloseBoxWithoutButtons()
{
    Qt::WindowFlags flags;
    bool stayedOpen = false;
    const uint16_t result = driveDialog(
        [&](TMessageForm& form) {
            flags = form.windowFlags();
            countdown(form)->stop();  // so that only close and Esc could end it
            form.close();
            press(form, Qt::Key_Escape);
            press(form, Qt::Key_Return);
            QCoreApplication::processEvents();
            stayedOpen = form.isVisible();
            countdown(form)->start();
        },
        QStringLiteral("Bitte warten"), mkNotice, 0);
    QVERIFY(!(flags & Qt::WindowCloseButtonHint));
    QVERIFY(!(flags & Qt::WindowSystemMenuHint));
    QVERIFY(stayedOpen);
    QCOMPARE(int(result), 1);
}

void DialogTest::countdownBand_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("ticks");
    QTest::newRow("0 seconds wait 10") << 0 << 10;
    QTest::newRow("5 seconds wait 10") << 5 << 10;
    QTest::newRow("30 seconds") << 30 << 30;
}

void DialogTest::countdownBand()
{
    QFETCH(int, seconds);
    QFETCH(int, ticks);
    QStringList shown;
    const uint16_t result = driveDialog(
        [&](TMessageForm& form) {
            QLabel* panel = band(form);
            shown << panel->text();
            // connected after the dialog's own handler, so this sees the band after each tick
            QObject::connect(countdown(form), &QTimer::timeout, &form,
                             [&shown, panel] { shown << panel->text(); });
        },
        QStringLiteral("Die Suche läuft."), mkInformation, 0, seconds);
    QCOMPARE(int(result), 1);

    QStringList expected{QStringLiteral("Bitte warten  ")};
    for (int left = ticks - 1; left >= 1; --left)
        expected << QStringLiteral("Bitte warten  %1").arg(left);
    expected << expected.last();  // the last tick closes the dialog and leaves the band as it was
    QCOMPARE(shown, expected);
}

void DialogTest::countdownWithButtonsKeepsBandEmpty()
{
    QStringList shown;
    const uint16_t result = drive(
        [&](TMessageForm& form) {
            QLabel* panel = band(form);
            shown << panel->text();
            QObject::connect(countdown(form), &QTimer::timeout, &form,
                             [&shown, panel] { shown << panel->text(); });
        },
        [] { return ShowCountdownMessage(QStringLiteral("Keine Datenströme gefunden."), 10); });
    QCOMPARE(int(result), 1);
    QCOMPARE(shown, QStringList(11, QString()));
}

void DialogTest::noTimerWithoutSeconds()
{
    bool hasTimer = true;
    const uint16_t result = drive(
        [&](TMessageForm& form) {
            hasTimer = countdown(form) != nullptr;
            button(form, "OK")->click();
        },
        [] { return ShowCountdownMessage(QStringLiteral("Datei konnte nicht gelöscht werden."), 0); });
    QVERIFY(!hasTimer);
    QCOMPARE(int(result), 1);
}

void DialogTest::builtLayout()
{
    // The built dialog puts its parts where the layout for its font says.
    driveDialog(
        [](TMessageForm& form) {
            const QSize avg = MeasureAverageCharSize(form.font());
            const int hm = mulDiv(6, avg.width(), 4);
            const int vm = mulDiv(6, avg.height(), 8);
            const int hs = mulDiv(8, avg.width(), 4);
            const int bh = mulDiv(14, avg.height(), 8);
            const QRect icon = form.findChild<QLabel*>("Image")->geometry();
            const QRect message = form.findChild<QLabel*>("Message")->geometry();
            const QRect yes = button(form, "Yes")->geometry();
            const QRect no = button(form, "No")->geometry();
            const QRect panel = band(form)->geometry();
            QCOMPARE(icon, QRect(hm, vm, 32, 32));
            QCOMPARE(message.topLeft(), QPoint(hm + 32 + hs, vm));
            QVERIFY(message.height() >= 2 * QFontMetrics(form.font()).height());
            QCOMPARE(yes.height(), bh);
            QVERIFY(yes.width() >= mulDiv(50, avg.width(), 4));
            QCOMPARE(no.size(), yes.size());
            QCOMPARE(no.left() - yes.right() - 1, mulDiv(4, avg.width(), 4));
            QCOMPARE(no.right() + 1, form.width() - hs);
            QCOMPARE(yes.top(), std::max(message.height(), 32) + vm + mulDiv(8, avg.height(), 8));
            QCOMPARE(panel, QRect(0, form.height() - (2 * vm + bh - 2), form.width(), 2 * vm + bh - 2));
            QCOMPARE(form.minimumSize(), form.maximumSize());  // fixed size
            QCOMPARE(form.focusWidget(), button(form, "Yes"));
            button(form, "Yes")->click();
        },
        QStringLiteral("Soll die Datei gelöscht werden?\nSie wandert in den Papierkorb."), mkConfirmation,
        Buttons({dbYes, dbNo}));
}

void DialogTest::textAreaWidth()
{
    const int limit = (QGuiApplication::primaryScreen()->geometry().width() / 16) * 4;
    auto messageWidth = [](const QString& msg) {
        int width = -1;
        driveDialog(
            [&width](TMessageForm& form) {
                width = form.findChild<QLabel*>("Message")->width();
                form.done(1);
            },
            msg, mkInformation, Buttons({dbOK}));
        return width;
    };
    const QFontMetrics metrics(QApplication::font("QMessageBox"));
    // shorter than the caption: measured on the caption
    const QString caption = QStringLiteral("qen ADS : Information");
    QCOMPARE(messageWidth(QStringLiteral("Fertig")),
             metrics.boundingRect(QRect(0, 0, limit, 0), Qt::TextWordWrap, caption).width());
    // a long text wraps within the limit
    const QString longText =
        QStringLiteral("Die Datenströme der gewählten Dateien werden entfernt. ").repeated(6);
    const int wrapped = messageWidth(longText);
    QVERIFY(wrapped <= limit);
    QVERIFY(wrapped > limit / 2);
    // a single word longer than the limit widens the area
    QVERIFY(messageWidth(QString(200, QLatin1Char('W'))) > limit);
}

void DialogTest::captionAndIcon_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::newRow("warning") << int(mkWarning) << QStringLiteral("qen ADS : Warnung !");
    QTest::newRow("error") << int(mkError) << QStringLiteral("qen ADS : Fehler !");
    QTest::newRow("information") << int(mkInformation) << QStringLiteral("qen ADS : Information");
    QTest::newRow("confirmation") << int(mkConfirmation) << QStringLiteral("qen ADS : Bitte bestätigen Sie");
    QTest::newRow("notice") << int(mkNotice) << QStringLiteral("qen ADS : Wichtiger Hinweis!");
}

void DialogTest::captionAndIcon()
{
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QString title;
    QSize iconSize;
    bool iconPainted = false;
    driveDialog(
        [&](TMessageForm& form) {
            title = form.windowTitle();
            const QPixmap icon = form.findChild<QLabel*>("Image")->pixmap();
            iconSize = icon.deviceIndependentSize().toSize();
            const QImage image = icon.toImage();
            for (int y = 0; y < image.height() && !iconPainted; ++y)
                for (int x = 0; x < image.width() && !iconPainted; ++x)
                    iconPainted = qAlpha(image.pixel(x, y)) > 0;
            form.done(1);
        },
        QStringLiteral("Text"), TMessageKind(kind), Buttons({dbOK}));
    QCOMPARE(title, caption);
    QCOMPARE(iconSize, QSize(32, 32));
    QVERIFY(iconPainted);
}

void DialogTest::messageShownLiterally()
{
    QString text;
    driveDialog(
        [&](TMessageForm& form) {
            text = form.findChild<QLabel*>("Message")->text();
            form.done(1);
        },
        QStringLiteral("/home/anna/Tom & Jerry.txt"), mkError, Buttons({dbOK}));
    QCOMPARE(text, QStringLiteral("/home/anna/Tom & Jerry.txt"));
}

void DialogTest::ctrlCCopiesText()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
    const uint16_t result = driveDialog(
        [](TMessageForm& form) {
            press(form, Qt::Key_C, Qt::ControlModifier);
            button(form, "No")->click();
        },
        QStringLiteral("Zeile eins\nZeile zwei"), mkConfirmation, Buttons({dbYes, dbNo}));
    QCOMPARE(int(result), 7);  // copying does not close
    const QString divider = QString(27, QLatin1Char('_')) + QStringLiteral("\r\n");
    QCOMPARE(QGuiApplication::clipboard()->text(),
             divider + QStringLiteral("qen ADS : Bitte bestätigen Sie\r\n") + divider
                 + QStringLiteral("Zeile eins\nZeile zwei\r\n") + divider + QStringLiteral("Ja   Nein   \r\n")
                 + divider);
}

void DialogTest::otherModifiersCopyNothing_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Ctrl+Shift") << int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Ctrl+Alt") << int(Qt::ControlModifier | Qt::AltModifier);
    QTest::newRow("none") << int(Qt::NoModifier);
}

void DialogTest::otherModifiersCopyNothing()
{
    QFETCH(int, modifiers);
    QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
    driveDialog(
        [&](TMessageForm& form) {
            press(form, Qt::Key_C, Qt::KeyboardModifiers(modifiers));
            form.done(1);
        },
        QStringLiteral("Text"), mkWarning, Buttons({dbOK, dbCancel}));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("vorher"));
}

void DialogTest::centredOnActiveWindow()
{
    QWidget owner;
    owner.setGeometry(40, 60, 500, 300);
    owner.show();
    QApplication::setActiveWindow(&owner);
    QVERIFY(QTest::qWaitForWindowActive(&owner));
    QWidget* parent = nullptr;
    QPoint centre;
    driveDialog(
        [&](TMessageForm& form) {
            parent = form.parentWidget();
            centre = form.geometry().center();
            form.done(1);
        },
        QStringLiteral("Mitte"), mkInformation, Buttons({dbOK}));
    QCOMPARE(parent, &owner);
    QVERIFY2((centre - owner.geometry().center()).manhattanLength() <= 4,
             qPrintable(QDebug::toString(centre)));
}

void DialogTest::centredOnScreenWithoutOwner()
{
    QVERIFY(!QApplication::activeWindow());
    QPoint centre;
    driveDialog(
        [&](TMessageForm& form) {
            centre = form.geometry().center();
            form.done(1);
        },
        QStringLiteral("Mitte"), mkInformation, Buttons({dbOK}));
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    QVERIFY2((centre - screenCentre).manhattanLength() <= 4, qPrintable(QDebug::toString(centre)));
}

void DialogTest::ownerDestroyedWhileOpen()
{
    auto* owner = new QWidget;
    owner->show();
    QApplication::setActiveWindow(owner);
    QVERIFY(QTest::qWaitForWindowActive(owner));
    const uint16_t result = driveDialog([owner](TMessageForm&) { delete owner; }, QStringLiteral("Weg"),
                                        mkWarning, Buttons({dbOK}));
    QCOMPARE(int(result), 2);
}

void DialogTest::renderPictures()
{
    const QString dir = QStringLiteral(DIALOG_PICTURE_DIR);
    bool saved = false;
    driveDialog(
        [&](TMessageForm& form) {
            saved = form.grab().save(dir + QStringLiteral("/dialog.png"));
            form.done(6);
        },
        QStringLiteral("Sollen die 3 markierten Dateien wirklich gelöscht werden?\n"
                       "Sie werden in den Papierkorb verschoben."),
        mkConfirmation, Buttons({dbYes, dbNo}));
    QVERIFY(saved);
    saved = false;
    driveDialog(
        [&](TMessageForm& form) {
            QObject::connect(countdown(form), &QTimer::timeout, &form, [&] {
                if (band(form)->text().endsWith(QLatin1Char('7')))
                    saved = form.grab().save(dir + QStringLiteral("/dialog-wait.png"));
            });
        },
        QStringLiteral("Das Laufwerk unterstützt keine benannten Datenströme."), mkNotice, 0);
    QVERIFY(saved);
}

QTEST_MAIN(DialogTest)
#include "DialogTest.moc"

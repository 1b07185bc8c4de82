/*
 * Builds and runs modal message dialogs in the style of a classic message box. A kind chooses the
 * title suffix and the icon. A button set chooses which of eleven buttons appear, always in the
 * table's order. calcDialogLayout turns the average character size, button count, widest caption
 * and measured text into every rectangle and size. TMessageForm's constructor measures, lays out
 * and adds buttons, then starts a countdown when one is asked for or when there are no buttons.
 * CountdownMessageDlg creates the form on the active window, runs it with exec and frees it
 * afterwards.
 */
#include "dialogs/Dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "dialogs/WhitePanel.h"

namespace {

// The title is an untranslated source string that is translated with tr in the TMessageForm
// context where it is used; the icon is the style's standard pixmap.
struct KindInfo {
    const char* title;
    QStyle::StandardPixmap icon;
};

// Indexed by TMessageKind. A notice shows the warning sign.
const std::array<KindInfo, 5> kinds{{
    {QT_TRANSLATE_NOOP("TMessageForm", "Warnung !"), QStyle::SP_MessageBoxWarning},
    {QT_TRANSLATE_NOOP("TMessageForm", "Fehler !"), QStyle::SP_MessageBoxCritical},
    {QT_TRANSLATE_NOOP("TMessageForm", "Information"), QStyle::SP_MessageBoxInformation},
    {QT_TRANSLATE_NOOP("TMessageForm", "Bitte bestätigen Sie"), QStyle::SP_MessageBoxQuestion},
    {QT_TRANSLATE_NOOP("TMessageForm", "Wichtiger Hinweis!"), QStyle::SP_MessageBoxWarning},
}};

// The name becomes the button's object name, and a nonzero result is what done() receives when the
// button is clicked.
struct ButtonInfo {
    const char* name;
    const char* caption;
    int result;  // 0: the button does not close the dialog
};

// Indexed by TDialogButton; this is also the order in which buttons are laid out.
const std::array<ButtonInfo, 11> buttonInfos{{
    {"Yes", QT_TRANSLATE_NOOP("TMessageForm", "&Ja"), 6},
    {"No", QT_TRANSLATE_NOOP("TMessageForm", "&Nein"), 7},
    {"OK", QT_TRANSLATE_NOOP("TMessageForm", "&ok"), 1},
    {"Cancel", QT_TRANSLATE_NOOP("TMessageForm", "&Abbrechen"), 2},
    {"Abort", QT_TRANSLATE_NOOP("TMessageForm", "A&bbruch"), 3},
    {"Retry", QT_TRANSLATE_NOOP("TMessageForm", "&Wiederholen"), 4},
    {"Ignore", QT_TRANSLATE_NOOP("TMessageForm", "&Ignorieren"), 5},
    {"All", QT_TRANSLATE_NOOP("TMessageForm", "Alle"), 8},
    {"NoToAll", QT_TRANSLATE_NOOP("TMessageForm", "Nicht alle"), 9},
    {"YesToAll", QT_TRANSLATE_NOOP("TMessageForm", "Ja für alle"), 10},
    {"Help", QT_TRANSLATE_NOOP("TMessageForm", "Hilfe"), 0},
}};

// The side of the square icon in pixels, which is also the least height of the text row, so a
// one-line message still lines up with the icon.
constexpr int iconSize = 32;
constexpr int minimumCountdown = 10;  // a dialog without buttons can only wait, so it waits this long
const char* const waitText = QT_TRANSLATE_NOOP("TMessageForm", "Bitte warten  ");

// Word breaks allowed, tabs expanded; a zero-width rectangle thus yields the widest word.
constexpr int measureFlags = Qt::TextWordWrap | Qt::TextExpandTabs;

// Milliseconds between countdown steps. The value is read into the timer's interval in the
// constructor, so SetCountdownTickForTesting affects only dialogs created after the call.
int countdownTick = 1000;

// A function-local static, created on first use; SetApplicationTitle replaces it for the titles of
// later dialogs.
QString& applicationTitle()
{
    static QString title = QStringLiteral("qen ADS");
    return title;
}

// Walks every value from dbYes to dbHelp, so the list follows the table's order whatever order the
// set was built in.
std::vector<TDialogButton> buttonsIn(TDialogButtons set)
{
    std::vector<TDialogButton> list;
    for (int b = dbYes; b <= dbHelp; ++b)
        if (HasButton(set, static_cast<TDialogButton>(b)))
            list.push_back(static_cast<TDialogButton>(b));
    return list;
}

// The first of OK, Yes and No that is present becomes the default. Otherwise it is dbRetry, which
// matches a button only if Retry is in the set, so a set with none of these four gets no default
// button.
TDialogButton defaultButtonOf(TDialogButtons set)
{
    for (const TDialogButton b : {dbOK, dbYes, dbNo})
        if (HasButton(set, b))
            return b;
    return dbRetry;
}

// This is Esc's target: Cancel, else No, else OK. If none of them is present, no button is marked
// and Esc does nothing.
TDialogButton cancelButtonOf(TDialogButtons set)
{
    for (const TDialogButton b : {dbCancel, dbNo})
        if (HasButton(set, b))
            return b;
    return dbOK;
}

}  // namespace

void SetApplicationTitle(const QString& title) { applicationTitle() = title; }
QString ApplicationTitle() { return applicationTitle(); }
void SetCountdownTickForTesting(int ms) { countdownTick = ms; }

// Computes a*b/c in 64 bits, rounded half away from zero, with the sign taken from the operands;
// for example, mulDiv(6, 7, 4) gives (42+2)/4 = 11 for 10.5.
int mulDiv(int a, int b, int c)
{
    const long long product = static_cast<long long>(a) * b;
    const long long rounded = (std::llabs(product) + std::llabs(c) / 2) / std::llabs(c);
    return static_cast<int>((product < 0) != (c < 0) ? -rounded : rounded);
}

// The width of all 52 letters divided by 52, truncated, paired with the font's line height; these
// are the base units of calcDialogLayout.
QSize MeasureAverageCharSize(const QFont& font)
{
    const QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return {metrics.horizontalAdvance(letters) / 52, metrics.height()};
}

// Buttons sit side by side from firstButton, each step being buttonWidth + buttonSpacing; with 88
// and 7, index 2 starts at x+190.
QRect DialogLayout::buttonRect(int index) const
{
    return {firstButton.x() + index * (buttonWidth + buttonSpacing), firstButton.y(), buttonWidth,
            buttonHeight};
}

// Worked example with avgChar 7×16: horzMargin 11 (10.5 rounded up), vertMargin 12, horzSpacing
// 14, vertSpacing 16, buttonWidth at least 88, buttonHeight 28, buttonSpacing 7.
DialogLayout calcDialogLayout(QSize avgChar, int buttonCount, int widestCaption, QSize textExtent)
{
    const int ax = avgChar.width();
    const int ay = avgChar.height();
    DialogLayout l;
    // In dialog units: a quarter of the average width, an eighth of the height.
    l.horzMargin = mulDiv(6, ax, 4);
    l.vertMargin = mulDiv(6, ay, 8);
    l.horzSpacing = mulDiv(8, ax, 4);
    l.vertSpacing = mulDiv(8, ay, 8);
    l.buttonWidth = std::max(mulDiv(50, ax, 4), widestCaption + 8);
    l.buttonHeight = mulDiv(14, ay, 8);
    l.buttonSpacing = mulDiv(4, ax, 4);
    // Two buttons of 88 with a spacing of 7 give 183; no buttons give 0, so only the text decides
    // the width.
    l.groupWidth = buttonCount > 0 ? buttonCount * l.buttonWidth + (buttonCount - 1) * l.buttonSpacing : 0;

    // Reserves the icon and a gap to its right ahead of the text, and makes the row at least as
    // tall as the icon.
    const int textWidth = textExtent.width() + l.horzSpacing + iconSize;
    const int textHeight = std::max(textExtent.height(), iconSize);
    // With text 200×40 and the values above, textWidth is 246, so the width is 246+22 = 268 and
    // the height is 40+28+16+24 = 108.
    l.clientSize = {std::max(textWidth, l.groupWidth) + 2 * l.horzMargin,
                    textHeight + l.buttonHeight + l.vertSpacing + 2 * l.vertMargin};
    l.iconRect = {l.horzMargin, l.vertMargin, iconSize, iconSize};
    // The x works out to horzMargin + iconSize + horzSpacing, placing the text right of the icon;
    // in the example this is 11+32+14 = 57.
    l.messageRect = {textWidth - textExtent.width() + l.horzMargin, l.vertMargin, textExtent.width(),
                     textExtent.height()};
    // The band covers the button row plus a margin above and below, less 2; in the example this is
    // 2*12+28-2 = 50, starting at y 58.
    l.bandHeight = 2 * l.vertMargin + l.buttonHeight - 2;
    // The group is right-aligned, ending horzSpacing short of the edge; two buttons in the example
    // start at x 268-183-14 = 71 and y 40+12+16 = 68.
    l.firstButton = {l.clientSize.width() - l.groupWidth - l.horzSpacing,
                     textHeight + l.vertMargin + l.vertSpacing};
    return l;
}

TMessageForm::TMessageForm(QWidget* owner, const QString& msg, TMessageKind kind, TDialogButtons buttons,
                           int seconds)
    : QDialog(owner)
{
    // at() throws std::out_of_range for a kind outside the five entries.
    const KindInfo& info = kinds.at(kind);
    const std::vector<TDialogButton> list = buttonsIn(buttons);

    // A fixed-size dialog; without buttons there is nothing to close it with but the countdown.
    Qt::WindowFlags flags =
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;
    // Only a dialog with buttons gets a system menu and a close box; without them, the countdown
    // is the only way out.
    if (!list.empty())
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    // The label inherits this font, so the measurements below match what is drawn.
    setFont(QApplication::font("QMessageBox"));
    makeWhite(this);
    setWindowTitle(ApplicationTitle() + QStringLiteral(" : ") + tr(info.title));

    const QFontMetrics metrics(font());
    // Captions are measured as drawn, with "&" turned into an underline rather than counted as
    // width.
    int widestCaption = 0;
    for (const TDialogButton b : list)
        widestCaption =
            std::max(widestCaption, metrics
                                        .boundingRect(QRect(0, 0, 0, 0), measureFlags | Qt::TextShowMnemonic,
                                                      tr(buttonInfos.at(b).caption))
                                        .width());
    // A short message is measured on the caption, so the dialog is at least as wide as that needs.
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    // A quarter of the screen width, rounded down to a multiple of 4; 1920 gives 480.
    const int wrapWidth = (screen->geometry().width() / 16) * 4;
    // The string with more characters, title or message, decides the extent, so a short message
    // still leaves room for the title.
    const QString& measured = msg.size() < windowTitle().size() ? windowTitle() : msg;
    const QSize textExtent = metrics.boundingRect(QRect(0, 0, wrapWidth, 0), measureFlags, measured).size();

    const DialogLayout layout = calcDialogLayout(MeasureAverageCharSize(font()),
                                                 static_cast<int>(list.size()), widestCaption, textExtent);
    setFixedSize(layout.clientSize);

    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image"));
    image->setGeometry(layout.iconRect);
    // The pixmap is rendered at the device pixel ratio so the icon stays sharp on high-density
    // screens.
    image->setPixmap(
        style()->standardIcon(info.icon, nullptr, this).pixmap(layout.iconRect.size(), devicePixelRatio()));

    // Shown as given: a path with "&" in it must not lose the character to an access key.
    FMessageLabel = new QLabel(this);
    FMessageLabel->setObjectName(QStringLiteral("Message"));
    FMessageLabel->setTextFormat(Qt::PlainText);
    FMessageLabel->setWordWrap(true);
    FMessageLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FMessageLabel->setText(msg);
    FMessageLabel->setGeometry(layout.messageRect);

    // The band shows the wait text only when there are no buttons; CountdownTick appends the
    // seconds later, so no number shows before the first tick.
    FButtonPanel = new QLabel(list.empty() ? tr(waitText) : QString(), this);
    FButtonPanel->setObjectName(QStringLiteral("BPanel"));
    FButtonPanel->setTextFormat(Qt::PlainText);
    FButtonPanel->setAlignment(Qt::AlignCenter);
    QPalette face = QApplication::palette();
    face.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    FButtonPanel->setPalette(face);
    FButtonPanel->setAutoFillBackground(true);
    FButtonPanel->setGeometry(0, layout.clientSize.height() - layout.bandHeight, layout.clientSize.width(),
                              layout.bandHeight);

    const TDialogButton defaultButton = defaultButtonOf(buttons);
    const TDialogButton cancelButton = cancelButtonOf(buttons);
    // The index in the ordered list picks each button's slot from left to right.
    for (std::size_t i = 0; i < list.size(); ++i)
        addButton(list[i], layout.buttonRect(static_cast<int>(i)), list[i] == defaultButton,
                  list[i] == cancelButton);

    QApplication::beep();

    // Without buttons the countdown lasts at least ten seconds and is displayed; with buttons it
    // runs only for seconds > 0 and stays hidden.
    if (list.empty()) {
        seconds = std::max(seconds, minimumCountdown);
        FShowCountdown = true;
    }
    if (seconds > 0) {
        FSecondsLeft = seconds;
        FTimer = new QTimer(this);
        FTimer->setInterval(countdownTick);
        connect(FTimer, &QTimer::timeout, this, &TMessageForm::CountdownTick);
        FTimer->start();
    }
    // Not moved here: QDialog centres itself on its owner when shown, or on the screen without one.
}

// Help's result is 0, so its click is not connected and never closes the dialog; the default
// button also takes the focus.
void TMessageForm::addButton(TDialogButton b, QRect bounds, bool isDefault, bool isCancel)
{
    const ButtonInfo& info = buttonInfos.at(b);
    auto* button = new QPushButton(tr(info.caption), this);
    button->setObjectName(QString::fromLatin1(info.name));
    button->setGeometry(bounds);
    if (info.result != 0)
        connect(button, &QPushButton::clicked, this, [this, result = info.result] { done(result); });
    if (isDefault) {
        button->setDefault(true);
        button->setFocus();
    }
    if (isCancel)
        FCancelButton = button;
    FButtons.push_back(button);
}

// Closes with 1 once the count reaches zero. With 10 seconds, the ninth tick shows 1 and the tenth
// tick closes the dialog.
void TMessageForm::CountdownTick()
{
    --FSecondsLeft;
    if (FShowCountdown && FSecondsLeft > 0)
        FButtonPanel->setText(tr(waitText) + QString::number(FSecondsLeft));
    if (FSecondsLeft < 1)
        done(1);
}

// Plain text framed by lines of 27 underscores with CRLF endings; button captions are joined by
// three spaces, and "&" is stripped from the button line only.
QString TMessageForm::GetDialogText() const
{
    const QString crlf = QStringLiteral("\r\n");
    const QString divider = QString(27, QLatin1Char('_')) + crlf;
    QString buttonLine;
    for (const QPushButton* button : FButtons)
        buttonLine += button->text() + QStringLiteral("   ");
    buttonLine.remove(QLatin1Char('&'));
    return divider + windowTitle() + crlf + divider + FMessageLabel->text() + crlf + divider + buttonLine
           + crlf + divider;
}

void TMessageForm::CopyToClipboard(const QString& text) const { QGuiApplication::clipboard()->setText(text); }

void TMessageForm::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+C copies the text and then still falls through to QDialog's handling.
    if (event->key() == Qt::Key_C && event->modifiers() == Qt::ControlModifier) {
        QApplication::beep();
        CopyToClipboard(GetDialogText());
    }
    // Esc is matched with any modifiers and is never passed on, so QDialog's own Esc-to-reject
    // does not run.
    if (event->key() == Qt::Key_Escape) {
        // Esc means the cancel button, and nothing where there is none.
        if (FCancelButton)
            FCancelButton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// With no buttons the request is ignored, which keeps the countdown as the only way to close.
void TMessageForm::reject()
{
    // The close box (and the window manager's close) ends the dialog with 2; a dialog without
    // buttons cannot be closed that way.
    if (!FButtons.empty())
        done(2);
}

uint16_t CountdownMessageDlg(const QString& Msg, TMessageKind Kind, TDialogButtons Buttons, int Seconds)
{
    // The owner may be destroyed while the dialog runs (and takes the dialog with it), hence the
    // guarded pointer rather than a plain owner.
    QPointer<TMessageForm> form = new TMessageForm(QApplication::activeWindow(), Msg, Kind, Buttons, Seconds);
    // Deletes the form after exec; if the owner already destroyed it, the QPointer is null and the
    // delete does nothing.
    const auto freeForm = qScopeGuard([&form] { delete form.data(); });
    const int result = form->exec();
    // 0 is no button's closing result: the dialog ended otherwise (application quitting, owner gone).
    return static_cast<uint16_t>(result == 0 ? 2 : result);
}

uint16_t ShowCountdownMessage(const QString& Msg, int Seconds)
{
    // Information with OK only; OK, Esc (OK is the fallback cancel button) and the timeout all
    // answer 1.
    return CountdownMessageDlg(Msg, mkInformation, Buttons({dbOK}), Seconds);
}

uint16_t ShowMessageDlg(const QString& Msg, TMessageKind Kind, TDialogButtons Buttons)
{
    // With zero seconds there is no countdown unless the set has no buttons, which forces ten
    // seconds.
    return CountdownMessageDlg(Msg, Kind, Buttons, 0);
}

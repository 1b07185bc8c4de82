// The program's message box: a dialog built at run time from a message, a kind (title, icon,
// sound) and a set of buttons whose captions and titles are translated into the window's language,
// with an optional countdown that closes it by itself, and Ctrl+C copying its whole text. Every
// notice and question of the program goes through CountdownMessageDlg or one of its two wrappers.
#pragma once

#include <QDialog>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;

enum TMessageKind : uint8_t { mkWarning = 0, mkError, mkInformation, mkConfirmation, mkNotice };

enum TDialogButton : uint8_t {
    dbYes = 0,
    dbNo,
    dbOK,
    dbCancel,
    dbAbort,
    dbRetry,
    dbIgnore,
    dbAll,
    dbNoToAll,
    dbYesToAll,
    dbHelp
};

// A set of buttons: bit n stands for TDialogButton n. Build one with Buttons({dbYes, dbNo}).
using TDialogButtons = uint16_t;

constexpr TDialogButtons Buttons(std::initializer_list<TDialogButton> list)
{
    TDialogButtons set = 0;
    for (const TDialogButton b : list)
        set = static_cast<TDialogButtons>(set | (1u << b));
    return set;
}

constexpr bool HasButton(TDialogButtons set, TDialogButton b) { return (set >> b) & 1u; }

// dbYes | dbNo would silently OR the enum values (0 | 1) instead of making a set; use Buttons().
TDialogButtons operator|(TDialogButton, TDialogButton) = delete;

// Shows the dialog modally. Result: the result of the button that closed it, 1 when the countdown
// ran out, 2 when it was closed any other way. Without buttons the dialog has no close box and
// counts down for at least 10 seconds.
uint16_t CountdownMessageDlg(const QString& Msg, TMessageKind Kind, TDialogButtons Buttons, int Seconds);
// An information notice with only OK, closing by itself after Seconds (0: waits for the user).
uint16_t ShowCountdownMessage(const QString& Msg, int Seconds);
// A dialog without countdown.
uint16_t ShowMessageDlg(const QString& Msg, TMessageKind Kind, TDialogButtons Buttons);
// A confirmation with Yes and No: whether the user said Yes.
inline bool ConfirmedByUser(const QString& question)
{
    return ShowMessageDlg(question, mkConfirmation, Buttons({dbYes, dbNo})) == 6;
}

// The caption of every dialog begins with this title; "qen ADS" until the program start sets it.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

// Only for tests: the countdown's tick in milliseconds (1000 unless changed here).
void SetCountdownTickForTesting(int ms);

// Windows' MulDiv for the dialog's sizes: a * b / c, rounded half away from zero.
int mulDiv(int a, int b, int c);

// Where everything of a dialog goes, in client coordinates, computed from the average character
// size of its font and the measured extents of its texts. Every kind has a 32 x 32 icon.
struct DialogLayout {
    int horzMargin = 0, vertMargin = 0, horzSpacing = 0, vertSpacing = 0;
    int buttonWidth = 0, buttonHeight = 0, buttonSpacing = 0;
    int groupWidth = 0;
    QSize clientSize;
    QRect iconRect;
    QRect messageRect;
    int bandHeight = 0;  // the grey band at the bottom
    QPoint firstButton;

    QRect buttonRect(int index) const;
};

// avgChar: average character size; widestCaption: the widest measured button caption (its widest
// word); textExtent: the wrapped extent of the message (or of the caption, when the message is
// shorter than the caption).
DialogLayout calcDialogLayout(QSize avgChar, int buttonCount, int widestCaption, QSize textExtent);

// The dialog window; CountdownMessageDlg builds, shows and frees one per call.
class TMessageForm : public QDialog {
    Q_OBJECT
public:
    TMessageForm(QWidget* owner, const QString& msg, TMessageKind kind, TDialogButtons buttons, int seconds);

    QString GetDialogText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void CountdownTick();
    void addButton(TDialogButton b, QRect bounds, bool isDefault, bool isCancel);
    void CopyToClipboard(const QString& text) const;

    QTimer* FTimer = nullptr;  // the countdown, a child of the form; none without one
    int FSecondsLeft = 0;
    bool FShowCountdown = false;
    QLabel* FMessageLabel = nullptr;
    QLabel* FButtonPanel = nullptr;
    std::vector<QPushButton*> FButtons;  // in creation order
    QPushButton* FCancelButton = nullptr;
};

// The average width (of the 52 letters A-Z a-z, measured in one run) and the height of a font.
QSize MeasureAverageCharSize(const QFont& font);

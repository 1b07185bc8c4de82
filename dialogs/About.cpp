#include "dialogs/About.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QUrl>

#include <algorithm>

#include "dialogs/WhitePanel.h"

QString WebAddress() { return QStringLiteral(QEN_WEB_ADDRESS); }

namespace {

// The address as people read it: without "https://" and a closing "/".
QString readableWebAddress()
{
    const QUrl url(WebAddress());
    QString text = url.host() + url.path();
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text.isEmpty() ? WebAddress() : text;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(tr("Info über"));
    setFixedSize(466, 209);

    auto* Panel1 = new QFrame(this);
    Panel1->setGeometry(7, 8, 453, 161);
    Panel1->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    makeWhite(Panel1);

    auto* ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setGeometry(14, 16, 60, 59);
    // The program's icon as the program set it up for its windows.
    ProgramIcon->setPixmap(QApplication::windowIcon().pixmap(60, 59));
    ProgramIcon->setScaledContents(true);

    // Text as it reads, whatever a caller puts in: never markup.
    ProductName = new QLabel(tr("Name des Produkts"), Panel1);
    ProductName->setTextFormat(Qt::PlainText);
    QFont bold = ProductName->font();
    bold.setBold(true);
    ProductName->setFont(bold);
    ProductName->setGeometry(88, 16, 453 - 88 - 8, ProductName->sizeHint().height());

    Comments = new QLabel(Panel1);
    Comments->setGeometry(88, 38, 348, 110);
    Comments->setTextFormat(Qt::PlainText);
    Comments->setWordWrap(true);
    Comments->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Comments->setText(tr("Viel Freude mit qen ADS! Es findet Alternate Data Streams, zeigt ihren "
                         "Inhalt und entfernt die Zone.Identifier-Streams heruntergeladener "
                         "Dateien.\n\n"
                         "qen ADS ist kostenlos. Neues von seinen Entwicklern und die neueste "
                         "Version gibt es unter %1.")
                          .arg(readableWebAddress()));

    OKButton = new QPushButton(tr("ok"), this);
    OKButton->setGeometry(369, 175, 75, 25);
    // Enter presses the button that has the focus; only while neither has it, the web button.
    OKButton->setAutoDefault(true);
    connect(OKButton, &QPushButton::clicked, this, [this] { done(ResultOk); });

    Button1 = new QPushButton(readableWebAddress(), this);
    Button1->setGeometry(37, 175, std::max(170, Button1->sizeHint().width()), 25);
    Button1->setAutoDefault(true);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, [this] { done(ResultWeb); });
    Button1->setFocus();
}

void TAboutBox::keyPressEvent(QKeyEvent* event)
{
    // Esc is the "ok" button's, as the box's cancel button.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        OKButton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The close box, and the window manager's close.
void TAboutBox::reject() { done(ResultCancel); }

int ShowAboutBox(const QString& Text)
{
    // The owner may go while the box runs (and take the box with it): hence the guarded pointer.
    QPointer<TAboutBox> box = new TAboutBox(QApplication::activeWindow());
    const auto freeBox = qScopeGuard([&box] { delete box.data(); });
    box->setWindowTitle(Text);
    box->ProductName->setText(Text);
    if (QScreen* screen = box->screen())
        box->move(screen->availableGeometry().center() - box->rect().center());
    const int result = box->exec();
    return result == 0 ? TAboutBox::ResultCancel : result;
}

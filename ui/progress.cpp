/*
 * Builds the search's progress window from four fixed-height panels stacked without gaps in a 376
 * by 210 window: a white top panel with title and hint, a white 27-pixel strip, a white message
 * line and a plain panel with the stop button. ShowPath keeps the full path and puts an elided
 * copy on the message line, announcing each copy with shownTextChanged. The button, the close box
 * and Esc each set Cancelled and emit cancelRequested; only the button also disables itself, and
 * neither the close box nor Esc closes the window.
 */
#include "ui/progress.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/WhitePanel.h"

namespace {

// The height is fixed so the layout stacks the panels exactly; their width comes from the layout.
QWidget* makePanel(QWidget* parent, int height, bool white)
{
    auto* panel = new QWidget(parent);
    panel->setFixedHeight(height);
    if (white)
        makeWhite(panel);
    return panel;
}

}  // namespace

TFormProgress::TFormProgress(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(tr(" Alternate Data Streams suche"));
    setModal(false);
    if (QFontDatabase::hasFamily(QStringLiteral("Tahoma")))
        setFont(QFont(QStringLiteral("Tahoma"), 8));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QWidget* pnlTop = makePanel(this, 101, true);
    // Every label shows its text as it reads: the path line shows folder names, which may read
    // like markup ("<img src=…>") and must never be taken for it.
    auto* Label6 = new QLabel(tr("Alternate Data Streams suche"), pnlTop);
    Label6->setTextFormat(Qt::PlainText);
    // 18 pixels, the size that fills the title's space in the usual sans-serif face; a wider face
    // gets smaller until the title fits between x = 90 and 10 pixels before the edge of the
    // 376-pixel-wide window.
    QFont titleFont = font();
    titleFont.setBold(true);
    // Example: a title 300 pixels wide at 18 pixels steps down one pixel size at a time until it
    // is at most 276 wide; at 10 pixels the loop ends with that size even if it still does not
    // fit.
    for (int pixels = 18; pixels >= 10; --pixels) {
        titleFont.setPixelSize(pixels);
        if (QFontMetrics(titleFont).horizontalAdvance(Label6->text()) <= 376 - 90 - 10)
            break;
    }
    Label6->setFont(titleFont);
    Label6->move(90, 12);
    Label6->adjustSize();
    auto* Label2 = new QLabel(tr("Sie können die Suche vorzeitig abbrechen.\n"
                                 "\n"
                                 "Die Ergebnisse gehen dadurch nicht verloren, \n"
                                 "sind aber unvollständig."),
                              pnlTop);
    Label2->setTextFormat(Qt::PlainText);
    Label2->setGeometry(90, 40, 376 - 90 - 10, 101 - 40);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    QWidget* pnlProgress = makePanel(this, 27, true);
    QWidget* pnlMessage = makePanel(this, 41, true);
    Label1 = new QLabel(pnlMessage);
    Label1->setTextFormat(Qt::PlainText);
    // The label is 356 pixels wide, 10 from each edge; updateLabel elides to this width, so the
    // geometry must be set before the first ShowPath.
    Label1->setGeometry(10, 10, 376 - 20, 41 - 10);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    QWidget* Panel1 = makePanel(this, 41, false);
    Button1 = new QPushButton(tr("Abbrechen"), Panel1);
    Button1->setGeometry(278, 8, 75, 25);
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &TFormProgress::Button1Click);

    layout->addWidget(pnlTop);
    layout->addWidget(pnlProgress);
    layout->addWidget(pnlMessage);
    layout->addWidget(Panel1);
    setFixedSize(376, 210);

    ShowPath(tr("Ordner"));
}

void TFormProgress::ShowPath(const QString& path)
{
    fullText_ = path;
    updateLabel();
}

QString TFormProgress::shownText() const { return Label1->text(); }

void TFormProgress::updateLabel()
{
    // ElideMiddle keeps both the start and the end of a long path, and each cut is made from
    // fullText_, never from an earlier cut.
    Label1->setText(Label1->fontMetrics().elidedText(fullText_, Qt::ElideMiddle, Label1->width()));
    emit shownTextChanged(Label1->text());
}

void TFormProgress::Button1Click()
{
    Cancelled = true;
    Button1->setEnabled(false);
    emit cancelRequested();
}

void TFormProgress::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open while the search is asked to stop.
    event->ignore();
    Cancelled = true;
    emit cancelRequested();
}

void TFormProgress::reject()
{
    Cancelled = true;
    emit cancelRequested();
}

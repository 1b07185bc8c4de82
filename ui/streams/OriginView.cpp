#include "ui/streams/OriginView.h"

#include <QTextBlock>
#include <QTextCursor>

#include "platform/Translation.h"

namespace {

const char* const NotGiven = QT_TRANSLATE_NOOP("OriginView", "nicht angegeben");

QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

QString zoneText(const FileOrigin& origin)
{
    if (!origin.ZoneId)
        return OriginView::tr(NotGiven);
    const std::string_view name = ZoneName(*origin.ZoneId);
    const QString number = QString::number(*origin.ZoneId);
    return name.empty()
               ? number
               : number + QStringLiteral(" \u2013 ") + QString::fromStdString(platform::translated(name));
}

// The text goes in through the cursor as plain characters, so whatever a stream holds stays
// text: no markup is parsed and no anchor made.
class OriginText {
public:
    explicit OriginText(QTextDocument* document) : cursor_(document)
    {
        heading_.setFontWeight(QFont::Bold);
        headingBlock_.setBottomMargin(4);
        label_.setForeground(QColor(0x60, 0x60, 0x60));
        valueBlock_.setLeftMargin(12);
        valueBlock_.setBottomMargin(4);
    }

    void heading(const QString& text)
    {
        cursor_.setBlockFormat(headingBlock_);
        cursor_.insertText(text, heading_);
        cursor_.insertBlock(QTextBlockFormat(), QTextCharFormat());
    }

    void item(const QString& label, const QString& value)
    {
        cursor_.insertText(label, label_);
        cursor_.insertBlock(valueBlock_, QTextCharFormat());
        cursor_.insertText(value.isEmpty() ? OriginView::tr(NotGiven) : value, QTextCharFormat());
        cursor_.insertBlock(QTextBlockFormat(), QTextCharFormat());
    }

    void finish() { cursor_.deletePreviousChar(); }  // the empty block after the last value

private:
    QTextCursor cursor_;
    QTextCharFormat heading_;
    QTextBlockFormat headingBlock_;
    QTextCharFormat label_;
    QTextBlockFormat valueBlock_;
};

}  // namespace

OriginView::OriginView(QWidget* parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setAcceptRichText(false);
    // Selectable, never followed: the addresses are what a file claims, not places to go.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // An address is one long word; it wraps wherever the line ends.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("OriginView { border-left: 1px solid #d0d0d0; }"));
    document()->setDocumentMargin(6);
    setFocusPolicy(Qt::StrongFocus);  // reached by Tab, to select and copy by keyboard
    hide();
}

void OriginView::showOrigin(const FileOrigin& origin, OriginMark mark)
{
    clear();
    OriginText text(document());
    text.heading(tr("Herkunft der Datei"));
    if (mark == OriginMark::ZoneIdentifier) {
        text.item(tr("Zone"), zoneText(origin));
        text.item(tr("Heruntergeladen von"), fromUtf8(origin.HostUrl));
        text.item(tr("Verweisende Seite"), fromUtf8(origin.ReferrerUrl));
        for (const auto& [key, value] : origin.OtherKeys)
            text.item(fromUtf8(key), fromUtf8(value));
    } else if (mark == OriginMark::OriginUrl) {
        text.item(tr("Heruntergeladen von"), fromUtf8(origin.HostUrl));
    } else {
        text.item(tr("Verweisende Seite"), fromUtf8(origin.ReferrerUrl));
    }
    text.finish();
    moveCursor(QTextCursor::Start);
    show();
}

void OriginView::clearOrigin()
{
    clear();
    hide();
}

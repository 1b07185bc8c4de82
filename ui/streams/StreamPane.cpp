/*
 * Shows the streams of one result entry: a list of its streams, a hex dump of one stream and,
 * beside the dump, the origin view when that stream is a download mark. showEntryStreams fills the
 * list from a model row and keeps that row as a persistent index. The model's change, removal,
 * layout and reset signals then either rebuild the list for that row or empty the pane. Selecting
 * a line, or filling the list, starts one background read whose result feeds both the dump and the
 * origin view. clearStreamView abandons that read before the views are emptied.
 */
#include "ui/streams/StreamPane.h"

#include <QFontDatabase>
#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>

#include "dialogs/WhitePanel.h"
#include "engine/DirectVolume.h"
#include "engine/FileOrigin.h"
#include "engine/mfsADS.h"
#include "hexdump/DumpSource.h"
#include "hexdump/HexDump.h"
#include "platform/Translation.h"
#include "tools/EngineText.h"
#include "ui/results/ResultModel.h"
#include "ui/streams/OriginView.h"
#include "ui/streams/StreamLine.h"
#include "ui/streams/StreamMenu.h"
#include "ui/streams/StreamPaneLayout.h"

namespace {

// The stream list: plain lines, no typing to find.
class StreamList : public QListWidget {
public:
    using QListWidget::QListWidget;
    // An empty override turns off type-ahead search, so letters typed in the list never move the
    // selection.
    void keyboardSearch(const QString&) override {}
};

}  // namespace

StreamPane::StreamPane(QWidget* window, ResultModel* model, QWidget* parent) : QWidget(parent), model_(model)
{
    makeWhite(this);
    auto* paneLayout = new QVBoxLayout(this);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->setSpacing(0);
    ListBox1 = new StreamList(this);
    ListBox1->setFixedHeight(54);
    ListBox1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QPalette streamPalette = ListBox1->palette();
    streamPalette.setColor(QPalette::Text, QColor(0x00, 0x66, 0xCC));
    ListBox1->setPalette(streamPalette);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, &StreamPane::ListBox1Click);
    paneLayout->addWidget(ListBox1);
    // The menu gets the window, not this pane, for its dialogs; it reads the selected line from
    // ListBox1 and finds the entry's row in model_ again by file name.
    streamMenu_ = new StreamMenu(window, ListBox1, model_);
    // Only a change to the shown row matters here; removals and layout changes count only once
    // they have taken the shown row away, which leaves shown_ invalid.
    connect(model_, &QAbstractItemModel::dataChanged, this, &StreamPane::entriesChanged);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &StreamPane::entryMoved);
    connect(model_, &QAbstractItemModel::layoutChanged, this, &StreamPane::entryMoved);
    // A reset of the rows takes the selection without a selection change being announced: the
    // pane must not go on showing an entry that nothing selects any more.
    connect(model_, &QAbstractItemModel::modelReset, this, &StreamPane::clear);
    ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListBox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { streamMenu_->popup(ListBox1->viewport()->mapToGlobal(at)); });
    pnl3 = new QWidget(this);
    paneLayout->addWidget(pnl3, 1);
    // The hex dump, and beside it the origin of a download while such a mark is shown.
    auto* streamLayout = new StreamPaneLayout(pnl3);

    HexDump1 = CreateHexDump(pnl3);
    QFont dumpFont = HexDump1->font();  // keeps its fixed pitch, takes the window's size
    dumpFont.setPointSizeF(window->font().pointSizeF());
    HexDump1->setFont(dumpFont);
    HexDump1->SetAddressColor(QColor(0x80, 0x00, 0x00));
    HexDump1->SetAnsiCharColor(QColor(0x00, 0x00, 0x80));
    HexDump1->Clear();
    // Stays disabled until streamRead gives it at least one byte.
    HexDump1->setEnabled(false);
    OriginView1 = new OriginView(pnl3);
    OriginView1->setFont(window->font());
    streamLayout->addWidget(OriginView1);
}

void StreamPane::clear()
{
    clearStreamView();
    ListBox1->clear();
    shown_ = QPersistentModelIndex();
}

void StreamPane::entriesChanged(const QModelIndex& first, const QModelIndex& last)
{
    // Example: with row 5 shown, a change to rows 3 to 7 rebuilds the list and rereads the first
    // stream; a change to rows 8 to 9 leaves the pane alone.
    if (shown_.isValid() && first.row() <= shown_.row() && shown_.row() <= last.row())
        showEntryStreams(shown_.row());
}

void StreamPane::entryMoved()
{
    // The count check keeps an already empty pane from being cleared again.
    if (!shown_.isValid() && ListBox1->count() > 0)
        clear();
}

void StreamPane::showEntryStreams(int row)
{
    // clear also resets shown_, so it is set again just below.
    clear();
    shown_ = model_->index(row, 0);
    const TFileObject& entry = (*model_->store())[row];
    const QString shownPath = fromEngineText(entry.ObjectPath());
    int position = 0;
    for (const TStreamRecord& stream : entry.Streams) {
        ++position;
        // A known size fills 10 characters plus " Bytes", which makes 16, the same width as the
        // padded unknown-size text, so the type names line up in one column.
        const QString size =
            stream.SizeKnown()
                ? QString::fromStdString(platform::groupedNumber(stream.Size)).rightJustified(10, u' ')
                      + QStringLiteral(" Bytes")
                : QString::fromUtf8(UnknownStreamSizeText).rightJustified(16, u' ');
        auto* line = new QListWidgetItem(QStringLiteral("Stream # ") + QString::number(position) + size + u' '
                                             + fromEngineText(stream.TypeName) + QStringLiteral(" - ")
                                             + shownPath + fromEngineText(stream.RawName),
                                         ListBox1);
        // The line carries its entry and stream, so a later click reads them from the item and
        // never parses its text.
        setStreamLine(*line, entry, stream);
    }
    // A stream of unknown size has bytes too, and the dump says why they cannot be shown.
    if (!entry.Streams.empty() && entry.Streams.front().Size != 0)
        showStream(entry.Volume ? model_->share(row) : nullptr, entry.ObjectPath(), entry.Streams.front());
}

void StreamPane::ListBox1Click()
{
    // Emptied first, so a selection that ends up empty shows no bytes from an earlier line.
    clearStreamView();
    const QList<QListWidgetItem*> lines = ListBox1->selectedItems();
    if (lines.isEmpty())
        return;
    if (const std::optional<StreamLine> line = streamLineOf(lines.front()))
        showStream(line->VolumeEntry, line->Object.path(), line->Stream);
}

void StreamPane::showStream(const std::shared_ptr<const TFileObject>& volumeEntry,
                            const std::string& objectPath, const TStreamRecord& stream)
{
    // One read for the dump and the origin: a stream that changes meanwhile shows one content.
    read_.start(
        [volumeEntry, objectPath, stream](Job<StreamRead>::Context& context) {
            StreamRead read;
            // An entry read from its volume goes through that volume; any other entry is read
            // through the file system by the stream's platform name. Both stop at
            // THexDump::loadLimit.
            if (volumeEntry)
                read.result =
                    ReadStreamBytes(*volumeEntry, stream, THexDump::loadLimit, read.bytes, read.error);
            else
                read.result =
                    hexdump::readDumpBytes(objectPath, stream.PlatformName, read.bytes, THexDump::loadLimit);
            context.post(std::move(read));
        },
        [this, stream](std::vector<StreamRead>& reads) { streamRead(stream, reads.back()); },
        [](const WorkRun<StreamRead>::End&) {});
}

void StreamPane::streamRead(const TStreamRecord& stream, StreamRead& read)
{
    // TooLarge gets its fixed notice; any other failure shows the engine's error only when there
    // is one.
    if (read.result == platform::ReadResult::TooLarge)
        HexDump1->SetNotice(QString::fromStdString(platform::translated(platform::StreamTooLargeText)));
    else if (!platform::readSucceeded(read.result) && !read.error.empty())
        HexDump1->SetNotice(fromEngineText(read.error));
    // After a failed read the dump stays empty and the origin view stays hidden.
    if (!platform::readSucceeded(read.result))
        return;
    // The last argument tells OriginOfStream whether the read returned exactly Ok, rather than
    // another result that readSucceeded still accepts.
    if (const std::optional<FileOrigin> origin =
            OriginOfStream(stream, read.bytes, read.result == platform::ReadResult::Ok))
        OriginView1->showOrigin(*origin, OriginMarkOf(stream));
    HexDump1->SetData(std::move(read.bytes));
    // An empty stream leaves the dump disabled.
    HexDump1->setEnabled(HexDump1->DataSize() > 0);
}

void StreamPane::clearStreamView()
{
    read_.abandon();
    HexDump1->Clear();
    HexDump1->setEnabled(false);
    OriginView1->clearOrigin();
}

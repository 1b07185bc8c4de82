// The stream pane below the result list: the streams of the selected entry, one line each, and
// beneath them the hex dump of one stream with, beside it, the origin of a download when the
// stream is such a mark. The pane reads the streams it shows from the disk by the name each was
// listed under, on a job of its own: a read that hangs leaves the window usable, and the next
// stream shown lets it go. It follows its entry through the model: when an action changes the
// entry, the pane shows its streams anew; when the entry leaves the list, the pane empties. Its
// list's pop-up menu (StreamMenu) saves or removes the selected stream.
#pragma once

#include <QPersistentModelIndex>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "platform/NamedStream.h"
#include "ui/WorkRun.h"

class OriginView;
class QListWidget;
class ResultModel;
class StreamMenu;
class TFileObject;
struct TStreamRecord;
class THexDump;
struct TStreamRecord;

class StreamPane : public QWidget {
    Q_OBJECT
public:
    // `window` owns the pane's pop-up menu and the notices; the entries come from `model`.
    StreamPane(QWidget* window, ResultModel* model, QWidget* parent);

    // The stream lines of the entry at `row`, and its first stream when that may hold bytes.
    void showEntryStreams(int row);
    // No lines, no dump, no origin.
    void clear();
    // Whether a stream is being read for the dump.
    bool reading() const { return read_.active(); }

    QListWidget* streamList() const { return ListBox1; }
    THexDump* hexDump() const { return HexDump1; }
    OriginView* originView() const { return OriginView1; }
    StreamMenu* streamMenu() const { return streamMenu_; }

private:
    // What the read of a stream brought.
    struct StreamRead {
        std::vector<unsigned char> bytes;
        platform::ReadResult result;
        std::string error;  // why a read from a volume failed
    };

    // The selected line changed (by mouse or keys): its stream is shown.
    void ListBox1Click();
    // The stream by the name it was listed under (TStreamRecord::PlatformName), with the origin
    // it tells when it is an origin mark; why not where it cannot be read whole. It shows when
    // it has been read.
    // `volumeEntry`: the entry when its streams may be read from its volume (StreamLine).
    void showStream(const std::shared_ptr<const TFileObject>& volumeEntry, const std::string& objectPath,
                    const TStreamRecord& stream);
    void streamRead(const TStreamRecord& stream, StreamRead& read);
    void clearStreamView();
    // The model changed rows: the entry shown may have changed or gone.
    void entriesChanged(const QModelIndex& first, const QModelIndex& last);
    void entryMoved();

    ResultModel* model_;
    QPersistentModelIndex shown_;  // the row of the entry shown
    WorkRun<StreamRead> read_{this};
    QListWidget* ListBox1 = nullptr;
    QWidget* pnl3 = nullptr;
    THexDump* HexDump1 = nullptr;
    OriginView* OriginView1 = nullptr;
    StreamMenu* streamMenu_ = nullptr;
};

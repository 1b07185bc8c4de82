// The stream pane below the result list: the streams of the selected entry, one line each, and
// beneath them the hex dump of one stream with, beside it, the origin of a download when the
// stream is such a mark. The pane reads the streams it shows from the disk by the name each was
// listed under; its list's pop-up menu (StreamMenu) saves or removes the selected one.
#pragma once

#include <QWidget>

#include <string>

class OriginView;
class QListWidget;
class ResultModel;
class StreamMenu;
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

    QListWidget* streamList() const { return ListBox1; }
    THexDump* hexDump() const { return HexDump1; }
    OriginView* originView() const { return OriginView1; }
    StreamMenu* streamMenu() const { return streamMenu_; }

private:
    // The selected line changed (by mouse or keys): its stream is shown.
    void ListBox1Click();
    // The stream by the name it was listed under (TStreamRecord::PlatformName), with the origin
    // it tells when it is an origin mark; why not where it cannot be read whole.
    void showStream(const std::string& objectPath, const TStreamRecord& stream);
    void clearStreamView();

    ResultModel* model_;
    QListWidget* ListBox1 = nullptr;
    QWidget* pnl3 = nullptr;
    THexDump* HexDump1 = nullptr;
    OriginView* OriginView1 = nullptr;
    StreamMenu* streamMenu_ = nullptr;
};

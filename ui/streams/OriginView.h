// Where a downloaded file came from, in plain words beside the hex dump of its Zone.Identifier
// stream or of an xdg origin mark: the zone with its number and name and the two addresses. The
// text is only text: it can be selected and copied, but an address is never a link, and nothing
// of what the stream holds is opened or interpreted as markup.
#pragma once

#include <QTextEdit>

#include "engine/FileOrigin.h"

class OriginView : public QTextEdit {
    Q_OBJECT
public:
    explicit OriginView(QWidget* parent = nullptr);

    // Shows what the stream, a mark of the kind `mark`, tells of the file's origin.
    void showOrigin(const FileOrigin& origin, OriginMark mark);
    // Empties the view and hides it: the hex dump has the pane to itself again.
    void clearOrigin();
};

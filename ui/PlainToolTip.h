// A tooltip that shows outside text (a path, a stream name) exactly as it reads. A tooltip takes
// whatever Qt guesses to be markup (Qt::mightBeRichText) as rich text, and unlike a label it
// cannot be told otherwise: a folder named "<img src=…>" would have its "picture" loaded from
// the disk, be it a FIFO that never answers or /dev/zero. Such text goes in escaped, as one
// paragraph that keeps its blanks and line breaks.
#pragma once

#include <QString>

inline QString plainToolTip(const QString& text)
{
    return QStringLiteral("<p style='white-space:pre'>")
           + text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br/>"))
           + QStringLiteral("</p>");
}

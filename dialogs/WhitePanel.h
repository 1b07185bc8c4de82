// The white background that the program's dialogs and the window's panels share, so that a
// panel on a grey form reads as one area with the controls on it.
#pragma once

#include <QPalette>
#include <QWidget>

inline void makeWhite(QWidget* widget)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, Qt::white);
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

// The window takes no input and shows the hourglass while an action runs, and both are undone when
// the action ends, also when it fails.
#pragma once

#include <QApplication>

#include "ui/DisabledWindow.h"

class BusyWindow {
public:
    explicit BusyWindow(QWidget* window) : disabled_(window)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyWindow() { QApplication::restoreOverrideCursor(); }
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

private:
    DisabledWindow disabled_;
};

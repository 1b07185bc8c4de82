// "Hinweise am Mauszeiger": whether the controls of a window show their tooltips. Off, the
// window's controls show none (the status bar still shows their hints); other windows keep
// theirs. A tooltip is asked of the widget under the mouse, so the switch listens to the whole
// application, but only while tooltips are off.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QWidget>

class ToolTipSwitch : public QObject {
public:
    explicit ToolTipSwitch(QWidget* window) : QObject(window), window_(window) {}

    void setShown(bool shown)
    {
        if (shown)
            qApp->removeEventFilter(this);
        else
            qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        const auto* widget = qobject_cast<QWidget*>(watched);
        return widget && widget->window() == window_;
    }

private:
    QWidget* window_;
};

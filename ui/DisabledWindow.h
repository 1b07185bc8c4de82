// Keeps a window from taking input while long work runs, and gives the keys back to the control
// that had them: disabling a window takes the focus from its control, and enabling it does not
// bring the focus back by itself.
#pragma once

#include <QPointer>
#include <QWidget>

class DisabledWindow {
public:
    explicit DisabledWindow(QWidget* window) : window_(window), focused_(window->focusWidget())
    {
        window_->setEnabled(false);
    }
    ~DisabledWindow()
    {
        if (!window_)
            return;
        window_->setEnabled(true);
        if (focused_)
            focused_->setFocus();
    }
    DisabledWindow(const DisabledWindow&) = delete;
    DisabledWindow& operator=(const DisabledWindow&) = delete;

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> focused_;
};

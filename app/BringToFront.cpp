/*
 * Restores a minimized main window without clearing its maximized state, then shows, raises and
 * activates it, and on X11 also activates it.
 */
#include <QWidget>

#include "app/SingleInstance.h"
#ifdef QEN_HAVE_XCB
#include "app/X11Activation.h"
#endif

void bringToFront(QWidget* window)
{
    // A closed (hidden) window stays closed.
    if (window == nullptr || !window->isVisible())
        return;
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
#ifdef QEN_HAVE_XCB
    activateOnX11(window);
#endif
}

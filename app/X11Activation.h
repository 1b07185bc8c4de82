// X11: the request to come forward comes from a program the user has just started, but Qt
// activates with the time of the last event this program saw, which the X server and window
// managers treat as an old request and ignore. This activates the window the way a pager or task
// bar does (now, on the user's behalf). Built only where the X connection library is there.
#pragma once

class QWidget;

// Does nothing unless the window runs on X11 and has been created.
void activateOnX11(QWidget* window);

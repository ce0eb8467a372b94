#pragma once
// The main window's close box works also while a modal box is up (the box at the end of
// a run, an error report): Qt drops a window manager's close request for a window that
// a modal window blocks, and the program would stay with nothing left to close it.
class QWidget;

namespace zv {

// From then on a close request from the window manager for mainWindow, while a modal
// window blocks it, closes the modal windows above it and then mainWindow. A box that
// refuses to close keeps everything open, as a refused close does. Only on X11.
void closeAlsoWhenBlocked(QWidget* mainWindow);

// What such a request does: closes the modal windows, the innermost first, then the
// main window. False when one of them stayed open.
bool closeThroughModalWindows(QWidget* mainWindow);

}  // namespace zv

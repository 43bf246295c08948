#pragma once

class QWidget;

// Our windows that a capture holds hidden until it is done with the screen. A window shown back
// before then (a quit asking an editor about its changes) is let go of, and the capture's end
// leaves it as it is: closed by then, it stays closed. Hidden again, it is held again.
namespace CaptureHiddenWindows {

void hold(QWidget* window);
void release(QWidget* window);
bool holds(const QWidget* window);

} // namespace CaptureHiddenWindows

#pragma once

class QScrollArea;
class QWidget;

namespace InspectorScrollArea {
// Fills `owner` with a frameless, vertically scrolling area whose content takes the full width,
// as the inspector panels are drawn; the caller sets its content widget.
QScrollArea* fill(QWidget* owner);
} // namespace InspectorScrollArea

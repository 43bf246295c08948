#pragma once

#include "Shared/Components/EditorKit/SidebarPillButton.h"

// The looks of the export panels' choice chips, drawn by the sidebar's pill button.
namespace VideoInspectorChip {

// The faint fills of the panels; the palette's label colour stands in for the dark window's white.
QColor faint(double opacity);
// A quality or audio mode chip (the audio ones carry a symbol).
SidebarPillButton::Look choiceLook(bool selected, const QString& symbol = {});
// A ratio preset button of the ratio row.
SidebarPillButton::Look ratioLook(bool selected);
// A pill button with the look, its text and accessible name.
SidebarPillButton* make(const QString& text, SidebarPillButton::Look look, QWidget* parent);

} // namespace VideoInspectorChip

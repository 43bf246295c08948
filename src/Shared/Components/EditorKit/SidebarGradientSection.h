#pragma once

#include "Shared/Models/GradientPreset.h"

#include <QWidget>

#include <optional>

class GradientPresetButton;
class SidebarTileGrid;

// The sidebars' "Gradients" section: a tile for each gradient in six columns.
class SidebarGradientSection : public QWidget {
    Q_OBJECT
public:
    explicit SidebarGradientSection(QWidget* parent = nullptr);
    void setSelected(std::optional<GradientPreset> preset);
    QList<GradientPresetButton*> buttons() const;

Q_SIGNALS:
    void chosen(GradientPreset preset);

private:
    SidebarTileGrid* m_grid;
};

#pragma once

#include "Shared/Models/GradientPreset.h"

#include <QAbstractButton>

// One gradient background of the sidebar: the two colours from the top-leading to the
// bottom-trailing corner on a rounded square.
class GradientPresetButton : public QAbstractButton {
    Q_OBJECT
public:
    GradientPresetButton(GradientPreset preset, bool isSelected, QWidget* parent = nullptr);
    GradientPreset preset() const { return m_preset; }
    bool isSelected() const { return m_isSelected; }
    void setSelected(bool selected);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    GradientPreset m_preset;
    bool m_isSelected;
};

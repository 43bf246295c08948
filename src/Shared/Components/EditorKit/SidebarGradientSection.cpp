#include "SidebarGradientSection.h"

#include "GradientPresetButton.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Styles/DesignTokens.h"
#include "SidebarSectionHeader.h"
#include "SidebarTileGrid.h"

#include <QVBoxLayout>

SidebarGradientSection::SidebarGradientSection(QWidget* parent) : QWidget(parent) {
    auto* c = new QVBoxLayout(this);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(int(Spacing::sm));
    c->addWidget(new SidebarSectionHeader(L10n::Common::gradients(), this));
    m_grid = new SidebarTileGrid(6, GridConfig::gap, 0, this);
    for (GradientPreset preset : EnumCases<GradientPreset>::all) {
        auto* tile = new GradientPresetButton(preset, false);
        connect(tile, &QAbstractButton::clicked, this, [this, preset] { Q_EMIT chosen(preset); });
        m_grid->addTile(tile);
    }
    c->addWidget(m_grid);
}

void SidebarGradientSection::setSelected(std::optional<GradientPreset> preset) {
    for (GradientPresetButton* b : buttons())
        b->setSelected(preset == b->preset());
}

QList<GradientPresetButton*> SidebarGradientSection::buttons() const {
    QList<GradientPresetButton*> out;
    for (QWidget* t : m_grid->tiles())
        out << static_cast<GradientPresetButton*>(t);
    return out;
}

/*
 * Puts a row of orientation toggles above a three-column grid of ratio buttons and passes clicks
 * on as signals, keeping no copy of the chosen ratio. The marks are brought up to date through
 * `set`. `orientationButtons` and `ratioButtons` read the live widgets back from the button group
 * and the grid, so there is no second list to keep in step.
 */
#include "SidebarRatioSection.h"

#include "AspectRatioOptionButton.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Localization/Texts/Combine.h"
#include "Shared/Styles/DesignTokens.h"
#include "SidebarSectionHeader.h"
#include "SidebarTileGrid.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

SidebarRatioSection::SidebarRatioSection(QWidget* parent) : QWidget(parent) {
    auto* c = new QVBoxLayout(this);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(int(Spacing::sm));
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(int(Spacing::sm));
    // A long title (German) wraps rather than widen the column past its fixed width.
    auto* title = new SidebarSectionHeader(L10n::AnnotateUI::backgroundRatio(), this);
    title->setWordWrap(true);
    header->addWidget(title, 1);
    // Exclusive, so a click on one toggle unchecks the one that was checked before.
    m_orientationGroup = new QButtonGroup(this);
    m_orientationGroup->setExclusive(true);
    for (AspectRatioOrientation o : EnumCases<AspectRatioOrientation>::all) {
        auto* b = new QToolButton(this);
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setFixedSize(22, 16);
        // Drawn: the frame's shape is the point, and the theme's rectangle icon is one square for both.
        b->setIcon(QIcon(QPixmap::fromImage(SymbolImage::drawnImage(
            systemImageName(o), 12, SidebarColors::labelPrimary(), devicePixelRatioF()))));
        b->setToolTip(L10n::AnnotateUI::toggleAspectRatioOrientation());
        b->setAccessibleName(L10n::AnnotateUI::toggleAspectRatioOrientation());
        b->setAccessibleDescription(o == AspectRatioOrientation::horizontal ? L10n::Combine::horizontal()
                                                                            : L10n::Combine::vertical());
        m_orientationGroup->addButton(b);
        connect(b, &QToolButton::clicked, this, [this, o] { Q_EMIT orientationChosen(o); });
        header->addWidget(b);
    }
    c->addLayout(header);
    m_grid = new SidebarTileGrid(3, GridConfig::gap, 30, this);
    for (AspectRatioOption option : EnumCases<AspectRatioOption>::all) {
        // Made without a parent, since `addTile` puts it into the grid. It stays unselected and
        // horizontal until `set` is called.
        auto* b = new AspectRatioOptionButton(option, false, AspectRatioOrientation::horizontal);
        connect(b, &QAbstractButton::clicked, this, [this, option] { Q_EMIT ratioChosen(option); });
        m_grid->addTile(b);
    }
    c->addWidget(m_grid);
}

// An empty `selected` equals no option, so no ratio is marked then.
void SidebarRatioSection::set(std::optional<AspectRatioOption> selected, AspectRatioOrientation orientation) {
    // The buttons are in the order of the orientations.
    const QList<QAbstractButton*> buttons = orientationButtons();
    // An exclusive group ignores unchecking its checked button; checking the new one is what
    // clears the old. `setChecked` emits no `clicked`, so this never raises `orientationChosen`.
    for (qsizetype i = 0; i < buttons.size(); ++i)
        buttons[i]->setChecked(EnumCases<AspectRatioOrientation>::all[size_t(i)] == orientation);
    for (AspectRatioOptionButton* b : ratioButtons())
        b->set(selected == b->option(), orientation);
}

QList<AspectRatioOptionButton*> SidebarRatioSection::ratioButtons() const {
    QList<AspectRatioOptionButton*> out;
    // The cast is unchecked: it holds because the constructor adds only `AspectRatioOptionButton`
    // tiles to this grid.
    for (QWidget* t : m_grid->tiles())
        out << static_cast<AspectRatioOptionButton*>(t);
    return out;
}

// The group returns its buttons in the order they were added, which `set` relies on to match them
// by index.
QList<QAbstractButton*> SidebarRatioSection::orientationButtons() const {
    return m_orientationGroup->buttons();
}

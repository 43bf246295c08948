/*
 * Shows the manager's wallpapers as tiles in a grid that ends with the add tile, and hands clicks
 * to the callbacks in `Actions`. Each change of either list runs `rebuild`, which replaces every
 * tile except the add tile. The selected URL is therefore kept in `m_selected`, outside the tiles,
 * and marked again after each rebuild.
 */
#include "SidebarWallpaperSection.h"

#include "AddWallpaperButton.h"
#include "CustomWallpaperButton.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Styles/DesignTokens.h"
#include "SidebarSectionHeader.h"
#include "SidebarTileGrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

// The manager is held by reference and not owned. The callbacks are called without a check, so all
// three must be set: calling an empty `std::function` throws.
SidebarWallpaperSection::SidebarWallpaperSection(SystemWallpaperManager& manager, Actions actions,
                                                 QWidget* parent)
    : QWidget(parent), m_manager(manager), m_actions(std::move(actions)) {
    auto* c = new QVBoxLayout(this);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(int(Spacing::sm));
    c->addWidget(new SidebarSectionHeader(L10n::Common::wallpapers(), this));
    m_grid = new SidebarTileGrid(6, GridConfig::gap, 0, this);
    m_add = new AddWallpaperButton;
    connect(m_add, &QAbstractButton::clicked, this, [this] { m_actions.add(); });
    m_grid->addTile(m_add);
    c->addWidget(m_grid);
    m_loading = new QWidget(this);
    auto* row = new QHBoxLayout(m_loading);
    row->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new QProgressBar(m_loading);
    // Equal bounds of 0 turn the bar into a busy indicator with no percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(24, 6);
    auto* text = new QLabel(L10n::AnnotateUI::loadingWallpapers(), m_loading);
    text->setFont(Typography::labelSmall());
    text->setWordWrap(true); // a long translation wraps inside the column
    QPalette p = text->palette();
    p.setColor(QPalette::WindowText, SidebarColors::labelSecondary());
    text->setPalette(p);
    row->addWidget(spinner);
    row->addWidget(text, 1);
    m_loading->setVisible(m_manager.isLoading());
    c->addWidget(m_loading);
    connect(&m_manager, &SystemWallpaperManager::defaultWallpapersChanged, this,
            &SidebarWallpaperSection::rebuild);
    connect(&m_manager, &SystemWallpaperManager::customWallpapersChanged, this,
            &SidebarWallpaperSection::rebuild);
    connect(&m_manager, &SystemWallpaperManager::isLoadingChanged, this,
            [this] { m_loading->setVisible(m_manager.isLoading()); });
    // The signals tell only of later changes, so the lists as they stand now are read here, once
    // `m_grid` and `m_add` exist.
    rebuild();
}

// Built-in wallpapers come first, then the user's. The counter `at` inserts each tile before the
// add tile, so with two built-in and one custom picture they take 0, 1 and 2 and the add tile ends
// at 3.
void SidebarWallpaperSection::rebuild() {
    m_grid->removeTiles([this](QWidget* tile) { return tile != m_add; });
    qsizetype at = 0;
    for (const auto& item : m_manager.defaultWallpapers()) {
        auto* tile = new DefaultWallpaperButton(item, false, m_manager);
        // The lambda holds its own copy of the URL, because `item` is only a reference for this
        // turn of the loop.
        connect(tile, &QAbstractButton::clicked, this,
                [this, url = item.fullImageURL] { m_actions.choose(url); });
        m_grid->addTile(tile, at++);
    }
    for (const auto& item : m_manager.customWallpapers()) {
        auto* tile = new CustomWallpaperButton(
            item.fullImageURL, false, [this, item] { m_actions.remove(item); }, m_manager);
        connect(tile, &QAbstractButton::clicked, this,
                [this, url = item.fullImageURL] { m_actions.choose(url); });
        m_grid->addTile(tile, at++);
    }
    // The new tiles were all made unselected, so the mark is put back.
    setSelectedURL(m_selected);
}

// An empty `url` equals no tile's URL and clears every mark. A URL without a tile is still
// remembered and gets marked if a later rebuild brings its tile.
void SidebarWallpaperSection::setSelectedURL(std::optional<QUrl> url) {
    m_selected = std::move(url);
    for (DefaultWallpaperButton* b : wallpaperButtons())
        b->setSelected(m_selected == b->item().fullImageURL);
}

// The cast filters the grid's tiles by type, passing over those that are no
// `DefaultWallpaperButton`.
QList<DefaultWallpaperButton*> SidebarWallpaperSection::wallpaperButtons() const {
    QList<DefaultWallpaperButton*> out;
    for (QWidget* t : m_grid->tiles())
        if (auto* b = qobject_cast<DefaultWallpaperButton*>(t))
            out << b;
    return out;
}

#pragma once

#include "Shared/Wallpaper/SystemWallpaperManager.h"

#include <QWidget>

#include <functional>
#include <optional>

class AddWallpaperButton;
class DefaultWallpaperButton;
class SidebarTileGrid;

// The sidebars' "Wallpapers" section: the built-in and the user's wallpapers in six columns, the
// add tile, and a loading row while the service reads its list. It follows the service's lists.
class SidebarWallpaperSection : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QUrl&)> choose;
        std::function<void(const SystemWallpaperManager::WallpaperItem&)> remove;
        std::function<void()> add;
    };
    SidebarWallpaperSection(SystemWallpaperManager& manager, Actions actions, QWidget* parent = nullptr);

    // Marks the tile of this picture, or none.
    void setSelectedURL(std::optional<QUrl> url);
    QList<DefaultWallpaperButton*> wallpaperButtons() const;
    AddWallpaperButton* addButton() const { return m_add; }
    QWidget* loadingRow() const { return m_loading; }

private:
    void rebuild();

    SystemWallpaperManager& m_manager;
    Actions m_actions;
    std::optional<QUrl> m_selected;
    SidebarTileGrid* m_grid;
    AddWallpaperButton* m_add;
    QWidget* m_loading;
};

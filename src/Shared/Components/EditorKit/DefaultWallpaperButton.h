#pragma once

#include "Shared/Wallpaper/SystemWallpaperManager.h"

#include <QAbstractButton>
#include <QImage>

// One wallpaper of the sidebar, shown by its thumbnail (a grey square until the wallpaper service
// delivers it). The thumbnail is asked for each time the tile comes into view, from the service's
// cache when it has it.
class DefaultWallpaperButton : public QAbstractButton {
    Q_OBJECT
public:
    DefaultWallpaperButton(SystemWallpaperManager::WallpaperItem item, bool isSelected,
                           SystemWallpaperManager& manager, QWidget* parent = nullptr);
    const SystemWallpaperManager::WallpaperItem& item() const { return m_item; }
    bool isSelected() const { return m_isSelected; }
    void setSelected(bool selected);
    const QImage& thumbnail() const { return m_thumbnail; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void loadThumbnail();

    SystemWallpaperManager::WallpaperItem m_item;
    bool m_isSelected;
    SystemWallpaperManager& m_manager;
    QImage m_thumbnail;
};

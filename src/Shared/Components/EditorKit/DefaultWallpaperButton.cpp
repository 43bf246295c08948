#include "DefaultWallpaperButton.h"

#include "Shared/Styles/DesignTokens.h"
#include "Shared/Styles/SidebarItemStyle.h"

#include <QPainter>
#include <QPointer>

DefaultWallpaperButton::DefaultWallpaperButton(SystemWallpaperManager::WallpaperItem item, bool isSelected,
                                               SystemWallpaperManager& manager, QWidget* parent)
    : QAbstractButton(parent), m_item(std::move(item)), m_isSelected(isSelected), m_manager(manager) {
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_item.name);
    sidebarItemStyle(this, isSelected, Size::radiusMd);
}

void DefaultWallpaperButton::setSelected(bool selected) {
    if (selected == m_isSelected)
        return;
    m_isSelected = selected;
    sidebarItemStyle(this, selected, Size::radiusMd);
}

void DefaultWallpaperButton::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    loadThumbnail();
}

void DefaultWallpaperButton::loadThumbnail() {
    if (auto cached = m_manager.cachedThumbnail(m_item.thumbnailURL.value_or(m_item.fullImageURL))) {
        m_thumbnail = std::move(*cached);
        update();
        return;
    }
    QPointer<DefaultWallpaperButton> self(this);
    // The service answers at once from its cache, else later on the main thread.
    m_manager.loadThumbnail(m_item, [self](const std::optional<QImage>& image) {
        if (!self)
            return;
        self->m_thumbnail = image.value_or(QImage());
        self->update();
    });
}

void DefaultWallpaperButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    if (m_thumbnail.isNull()) {
        p.fillRect(r, withOpacity(QColor(142, 142, 147), 0.3));
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Scaled to fill the square, the overflow cut.
    const QSizeF s = QSizeF(m_thumbnail.size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF(r.center().x() + 0.5 - s.width() / 2, r.center().y() + 0.5 - s.height() / 2, s.width(),
                       s.height()),
                m_thumbnail);
}

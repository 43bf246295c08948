#include "CustomWallpaperButton.h"

#include "Shared/Localization/Texts/AnnotateUI.h"

#include <QPainter>
#include <QToolButton>

namespace {

QIcon removeIcon() {
    QPixmap pixmap(28, 28);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 166));
    p.drawEllipse(QRectF(2, 2, 24, 24));
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9.5, 9.5), QPointF(18.5, 18.5));
    p.drawLine(QPointF(18.5, 9.5), QPointF(9.5, 18.5));
    return QIcon(pixmap);
}

} // namespace

CustomWallpaperButton::CustomWallpaperButton(const QUrl& url, bool isSelected, std::function<void()> onRemove,
                                             SystemWallpaperManager& manager, QWidget* parent)
    : DefaultWallpaperButton({url, std::nullopt, url.fileName()}, isSelected, manager, parent),
      m_onRemove(std::move(onRemove)) {}

void CustomWallpaperButton::setHovering(bool hovering) {
    m_isHovering = hovering;
    // Made at the first hover: a panel opens with many tiles and no badge showing.
    if (hovering && !m_badge) {
        // The badge overhangs the tile, so it lives beside it in the grid's space.
        m_badge = new QToolButton(this);
        m_badge->setAutoRaise(true);
        static const QIcon icon = removeIcon();
        m_badge->setIcon(icon);
        m_badge->setIconSize(QSize(14, 14));
        m_badge->setFixedSize(14, 14);
        m_badge->setStyleSheet(
            QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"));
        m_badge->setToolTip(L10n::AnnotateUI::removeCustomWallpaper());
        m_badge->setAccessibleName(L10n::AnnotateUI::removeCustomWallpaper());
        m_badge->move(0, 0);
        connect(m_badge, &QToolButton::clicked, this, [this] { m_onRemove(); });
    }
    if (m_badge) {
        m_badge->setVisible(hovering);
        m_badge->raise();
    }
}

void CustomWallpaperButton::enterEvent(QEnterEvent* event) {
    DefaultWallpaperButton::enterEvent(event);
    setHovering(true);
}

void CustomWallpaperButton::leaveEvent(QEvent* event) {
    DefaultWallpaperButton::leaveEvent(event);
    setHovering(false);
}

void CustomWallpaperButton::resizeEvent(QResizeEvent* event) {
    DefaultWallpaperButton::resizeEvent(event);
    if (m_badge)
        m_badge->move(0, 0);
}

#include "QuickAccessCardView.h"

#include "Features/QuickAccess/Models/QuickAccessCardHost.h"
#include "Features/QuickAccess/Models/QuickAccessLayout.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr double cornerRadius = 12;
} // namespace

QuickAccessCardView::QuickAccessCardView(const QuickAccessItem& item, QuickAccessCardHost& host,
                                         QWidget* parent)
    : QWidget(parent), m_item(item), m_host(&host) {
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setScale(host.overlayScale());
    connect(&host, &QuickAccessCardHost::cardShortcutTrigger, this,
            [this](const QuickAccessCardShortcutTrigger& trigger) {
                if (trigger.itemID == m_item.id && m_host)
                    m_host->performCardAction(m_item.id, trigger.action);
            });
}

QuickAccessCardView::~QuickAccessCardView() {
    // A card that goes while hovered leaves its hover behind for the stack to clear.
}

void QuickAccessCardView::setItem(const QuickAccessItem& item) {
    m_item = item;
    update();
}

void QuickAccessCardView::setScale(double scale) {
    setFixedSize(int(std::lround(QuickAccessLayout::scaledCardWidth(scale))),
                 int(std::lround(QuickAccessLayout::scaledCardHeight(scale))));
}

void QuickAccessCardView::setOpaqueChrome(bool opaque) {
    m_opaqueChrome = opaque;
    update();
}

void QuickAccessCardView::setHovered(bool hovered) {
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    update();
    if (!m_host)
        return;
    const QUuid id = m_item.id;
    m_host->setHoveredItem(id, hovered);
    if (m_host && m_host->pauseCountdownOnHover()) {
        if (hovered)
            m_host->pauseCountdown(id);
        else
            m_host->resumeCountdown(id);
    }
}

void QuickAccessCardView::enterEvent(QEnterEvent*) {
    setHovered(true);
}

void QuickAccessCardView::leaveEvent(QEvent*) {
    setHovered(false);
}

void QuickAccessCardView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath clip;
    clip.addRoundedRect(bounds, cornerRadius, cornerRadius);

    QColor chrome(28, 28, 30);
    if (!m_opaqueChrome)
        chrome.setAlphaF(0.92f);
    p.fillPath(clip, chrome);

    // The thumbnail fills the card, cropped to its aspect, as a preview does.
    if (!m_item.thumbnail.isNull()) {
        p.save();
        p.setClipPath(clip);
        const QSizeF image = m_item.thumbnail.deviceIndependentSize();
        const double scale = std::max(bounds.width() / image.width(), bounds.height() / image.height());
        const QSizeF drawn = image * scale;
        const QRectF target(bounds.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn);
        p.drawImage(target, m_item.thumbnail);
        p.restore();
    }

    if (const auto duration = m_item.formattedDuration()) {
        QFont font = p.font();
        font.setPixelSize(11);
        font.setBold(true);
        p.setFont(font);
        const QRectF textRect = p.fontMetrics().boundingRect(*duration).adjusted(-6, -2, 6, 2);
        const QRectF badge(bounds.right() - textRect.width() - 8, bounds.bottom() - textRect.height() - 8,
                           textRect.width(), textRect.height());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 170));
        p.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, *duration);
    }

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(m_hovered ? QColor(10, 132, 255) : QColor(255, 255, 255, 60), m_hovered ? 2.0 : 1.0));
    p.drawPath(clip);
}

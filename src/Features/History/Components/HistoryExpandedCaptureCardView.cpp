/*
 * Draws one card of the expanded grid into a cached pixmap and copies that to the screen.
 * paintEvent() asks paintKey() for the state the picture depends on; if it equals the key of the
 * last picture, the pixmap is reused, otherwise paintCard() draws it again. Geometry is in
 * unscaled points, multiplied by m_scale by the painter. The grid calls cardHeight() to lay out
 * its rows and paintShadow() to draw beneath the cards, so both must agree with what paintCard()
 * draws.
 */
#include "HistoryExpandedCaptureCardView.h"

#include "Features/History/HistoryPalette.h"
#include "Features/History/Managers/HistoryFloatingManager.h"
#include "HistoryCloudUploadOverlayView.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Services/History/HistoryFormatterCache.h"
#include "Shared/Localization/AppLanguageManager.h"
#include "Shared/Localization/Texts/PreferencesHistory.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

using HistoryPalette::accent;
using HistoryPalette::black;
using HistoryPalette::white;

// paintCard(), cardHeight() and paintShadow() share these; a row's height and the shadow's outline
// follow when they change.
constexpr double gridCardPadding = 10, gridPreviewRadius = 16, gridCardRadius = 20;
constexpr double titleLine = 14, timeLine = 12;

} // namespace

HistoryExpandedCaptureCardView::HistoryExpandedCaptureCardView(const CaptureHistoryRecord& record,
                                                               HistoryFloatingManager* manager,
                                                               HistoryWindowController* controller,
                                                               HistoryThumbnailGenerator* thumbnails,
                                                               QWidget* parent)
    : HistoryCardView(record, manager, controller, thumbnails, parent) {
    setObjectName(QStringLiteral("historyExpandedCard"));
    // During the base constructor a virtual call does not reach this class's baseSize() yet. The
    // scale is applied again here, where it does and m_cardWidth has its default.
    setScale(m_scale);
}

void HistoryExpandedCaptureCardView::setCardWidth(double width) {
    if (width == m_cardWidth)
        return;
    // Stored before setScale() runs, because baseSize() takes the width from this member.
    m_cardWidth = width;
    setScale(m_scale);
}

double HistoryExpandedCaptureCardView::cardHeight(double width) {
    // The preview keeps its aspect within the 10-point padding, and the rest is fixed: 10 + 8 + 14
    // + 6 + 12 + 10 = 60 points on top of its height. The title and time positions in paintCard()
    // use the same gaps, so change both together.
    const double preview = (width - 2 * gridCardPadding) / previewAspect;
    return gridCardPadding + preview + 8 + titleLine + 6 + timeLine + gridCardPadding;
}

QSizeF HistoryExpandedCaptureCardView::baseSize() const {
    return QSizeF(m_cardWidth, cardHeight(m_cardWidth));
}

QString HistoryExpandedCaptureCardView::displayTitle(const CaptureHistoryRecord& record) {
    // Only the last extension goes: "a.b.png" gives "a.b". A name such as ".png" has nothing
    // before its dot, so the whole file name is used.
    const QString base = QFileInfo(record.filePath).completeBaseName();
    return base.isEmpty() ? record.fileName : base;
}

std::optional<QString> HistoryExpandedCaptureCardView::durationText(const CaptureHistoryRecord& record) {
    // The type is checked first, so a screenshot gets no pill whatever its record says about
    // duration.
    if (record.captureType == CaptureHistoryType::screenshot)
        return std::nullopt;
    return record.formattedDuration();
}

void HistoryExpandedCaptureCardView::paintShadow(QPainter& p, const QRectF& frame, bool selected, bool dark) {
    // Laid under the card by the grid: it reaches past the card's own rectangle.
    const QColor shadow = selected ? (dark ? black(0.28) : black(0.14)) : (dark ? black(0.18) : black(0.08));
    const double lift = selected ? 1.01 : 1.0;
    // Grows the frame about its centre by the factor paintCard() uses for a selected card: 200
    // points become 202, one more on each side.
    const QRectF lifted(frame.center() - QPointF(frame.width(), frame.height()) * lift / 2,
                        frame.size() * lift);
    HistoryPalette::paintSoftShadow(p, lifted.adjusted(1, 1, -1, -1), gridCardRadius, shadow,
                                    selected ? 14 : 3, selected ? 8 : 2);
}

HistoryExpandedCaptureCardView::PaintKey HistoryExpandedCaptureCardView::paintKey() const {
    PaintKey key;
    key.record = m_record;
    key.size = size();
    key.scale = m_scale;
    key.pixelRatio = devicePixelRatioF();
    key.spinnerAngle = m_spinnerAngle;
    key.dark = m_dark;
    key.selected = m_isSelected;
    key.hovering = m_isHovering;
    key.fileExists = m_fileExists;
    key.visible = m_isVisible;
    key.style = m_backgroundStyle;
    // cacheKey() is a number that changes when the image is replaced or modified, so a new
    // thumbnail is noticed without comparing pixels.
    key.thumbnail = m_thumbnail.cacheKey();
    if (m_manager)
        key.upload = m_manager->cloudUploadState(m_record);
    // The finished text goes into the key, so the card redraws when the wording changes with time
    // or language, not at each passing second.
    key.relativeTime = HistoryFormatterCache::relative(
        m_record.capturedAt, QDateTime::currentDateTimeUtc(), HistoryFormatterCache::Style::shortStyle,
        AppLanguageManager::shared().activeEffectiveLanguageIdentifier());
    if (!m_fileExists)
        key.missingText = L10n::PreferencesHistory::fileMissing();
    return key;
}

void HistoryExpandedCaptureCardView::paintEvent(QPaintEvent*) {
    PaintKey key = paintKey();
    // The null check covers the first paint, when there is no picture for the key to describe.
    if (m_painted.isNull() || key != m_paintedKey) {
        // Allocated in device pixels: a 100 by 80 card at ratio 1.5 gets 150 by 120. With the
        // ratio set on the pixmap, painting continues in widget units.
        m_painted = QPixmap((QSizeF(key.size) * key.pixelRatio).toSize());
        m_painted.setDevicePixelRatio(key.pixelRatio);
        m_painted.fill(Qt::transparent);
        QPainter p(&m_painted);
        paintCard(p, key);
        p.end();
        m_paintedKey = std::move(key);
    }
    QPainter(this).drawPixmap(0, 0, m_painted);
}

// Members are read here directly as well as through the key. Whatever state this drawing depends
// on needs a field in PaintKey, or a change to it leaves the old picture up.
void HistoryExpandedCaptureCardView::paintCard(QPainter& p, const PaintKey& key) const {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(m_scale, m_scale);
    const bool dark = m_dark;
    const bool solid = m_backgroundStyle == HistoryBackgroundStyle::solid;
    const QRectF card(QPointF(0, 0), baseSize());
    const QRectF body = card.adjusted(1, 1, -1, -1); // room for the lift and the border

    const QColor background = solid ? (dark ? white(0.08) : white(0.92)) : (dark ? white(0.07) : white(0.70));
    const QColor border = m_isSelected ? accent(0.9)
                                       : (m_isHovering ? (dark ? white(0.16) : black(0.08))
                                                       : (dark ? white(0.06) : white(0.55)));
    const double lift = m_isSelected ? 1.01 : (m_isHovering ? 1.005 : 1.0);
    // Moving the centre to the origin makes the lift grow the card evenly. It stays in force to
    // the end, so preview, texts and border grow together.
    p.translate(card.center());
    p.scale(lift, lift);
    p.translate(-card.center());
    QPainterPath cardShape;
    cardShape.addRoundedRect(body, gridCardRadius, gridCardRadius);
    p.fillPath(cardShape, background);

    const double previewWidth = card.width() - 2 * gridCardPadding;
    const QRectF preview(gridCardPadding, gridCardPadding, previewWidth, previewWidth / previewAspect);
    QPainterPath previewShape;
    previewShape.addRoundedRect(preview, gridPreviewRadius, gridPreviewRadius);
    p.save();
    // Thumbnail, veil, pill, badge and upload layer are all cut to the rounded preview until the
    // restore() below.
    p.setClipPath(previewShape);
    p.fillPath(previewShape, dark ? white(0.06) : white(0.9));
    const QString icon = systemIconName(m_record.captureType);
    if (m_isVisible && !m_thumbnail.isNull()) {
        // Covers the preview instead of fitting inside it. A square thumbnail over a 160 by 100
        // preview becomes 160 by 160, centred, and the clip removes 30 points above and below.
        const QSizeF filled =
            QSizeF(m_thumbnail.size()).scaled(preview.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(preview.center() - QPointF(filled.width() / 2, filled.height() / 2), filled),
                    m_thumbnail);
    } else {
        QColor tint = dark ? white(0.55) : black(0.5);
        tint.setAlphaF(tint.alphaF() * 0.55f);
        // No frame of its own: it sits in the bottom-trailing corner, under the badge.
        SymbolImage::paint(p, QRectF(preview.right() - 8 - 24 - 36, preview.bottom() - 8 - 30, 30, 30), icon,
                           tint);
    }
    if (!m_fileExists) {
        p.fillRect(preview, black(0.44));
        const QString& missing = key.missingText;
        const QFont f = HistoryPalette::font(11, QFont::DemiBold);
        const double w = QFontMetricsF(f).horizontalAdvance(missing);
        // Stacks a 16-point symbol, a 6-point gap and a 14-point line, 36 in all, ending 8 above
        // the preview's bottom. Its right edge stays 10 points clear of the badge.
        const QRectF block(preview.right() - 8 - 24 - 10 - w, preview.bottom() - 8 - 16 - 6 - 14, w, 36);
        SymbolImage::paint(p, QRectF(block.center().x() - 8, block.top(), 16, 16),
                           u"exclamationmark.triangle.fill", Qt::white);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(block.left(), block.top() + 22, w, 14), Qt::AlignCenter, missing);
    }
    if (const std::optional<QString> duration = durationText(m_record)) {
        const QFont f = HistoryPalette::font(11, QFont::DemiBold);
        paintPill(p,
                  QRectF(preview.left() + 8, preview.top() + 8,
                         QFontMetricsF(f).horizontalAdvance(*duration) + 14, QFontMetricsF(f).height() + 8),
                  *duration, f, black(0.7));
    }
    paintTypeBadge(p, QRectF(preview.right() - 8 - 24, preview.bottom() - 8 - 24, 24, 24), 7,
                   dark ? white(0.1) : white(0.55),
                   dark ? QColor(58, 58, 64, 215) : QColor(248, 248, 250, 225),
                   dark ? white(0.82) : black(0.82));
    // Comes after the badge and the missing-file veil, so it lies over both.
    if (key.upload)
        HistoryCloudUploadOverlayView::paint(p, preview, *key.upload, m_spinnerAngle);
    p.restore();
    // The outline waits until the clip is gone, which would cut off the outer half of its stroke.
    // Without a brush, drawPath() leaves the preview unfilled.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(dark ? white(0.08) : black(0.05), 1));
    p.drawPath(previewShape);

    const double textTop = preview.bottom() + 8;
    const QFont titleFont = HistoryPalette::font(11, QFont::DemiBold);
    p.setFont(titleFont);
    p.setPen(dark ? white(0.9) : black(0.85));
    p.drawText(QRectF(gridCardPadding, textTop, previewWidth, titleLine), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(titleFont).elidedText(displayTitle(m_record), Qt::ElideMiddle, previewWidth));
    p.setFont(HistoryPalette::font(9.5, QFont::Medium));
    p.setPen(dark ? white(0.55) : black(0.5));
    p.drawText(QRectF(gridCardPadding, textTop + titleLine + 6, previewWidth, timeLine),
               Qt::AlignLeft | Qt::AlignVCenter, key.relativeTime);

    // Last, so nothing covers the border.
    p.setPen(QPen(border, m_isSelected ? 1.8 : 1.0));
    p.drawPath(cardShape);
}

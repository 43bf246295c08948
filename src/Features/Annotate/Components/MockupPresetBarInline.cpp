/*
 * Draws the mockup presets as small tilted cards and turns a click into a change of the mockup
 * state. A click does not mark its own button: it hands the preset to the state, and the marks are
 * renewed when the state's changed signal calls refresh. That compares the state's selected id
 * with the id of each button, so a selection made elsewhere shows in the same way. Each button
 * renders its thumbnail at its first paint and keeps it.
 */
#include "MockupPresetBarInline.h"

#include "Features/Annotate/Services/AnnotateExporter.h"
#include "Features/Annotate/State/AnnotateMockupState.h"
#include "Shared/Models/SystemColors.h"
#include "Shared/Styles/DesignTokens.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr QSizeF thumbnailSize(60, 38);

QFont nameFont() {
    return Typography::systemFont(9);
}
} // namespace

QSize MockupPresetButtonInline::sizeHint() const {
    // The name gets 4 points of room: one 70 wide makes the button 74 wide, while one 40 wide
    // leaves the thumbnail's 60 to decide.
    const int name = QFontMetrics(nameFont()).horizontalAdvance(m_preset.name) + 4;
    return {std::max(int(thumbnailSize.width()), name), 54};
}

MockupPresetButtonInline::MockupPresetButtonInline(MockupPreset preset, bool isSelected, QWidget* parent)
    : QAbstractButton(parent), m_preset(std::move(preset)), m_isSelected(isSelected) {
    setCursor(Qt::PointingHandCursor);
    // From here on the name has to come from m_preset, as sizeHint does it, because the parameter
    // has been moved from.
    setFixedSize(sizeHint());
    setAccessibleName(m_preset.name);
    setAccessibleDescription(isSelected ? QStringLiteral("selected") : QString());
}

void MockupPresetButtonInline::setSelected(bool selected) {
    // The bar's refresh calls this on each button, so the early return limits repainting to the
    // buttons whose mark flips.
    if (selected == m_isSelected)
        return;
    m_isSelected = selected;
    setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    update();
}

QImage MockupPresetButtonInline::thumbnail(const MockupPreset& preset, double dpr) {
    QImage image((thumbnailSize * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    // The image is sized in device pixels but painted in points: at a ratio of 2 it has 120 by 76
    // pixels, while the drawing below still counts 60 by 38.
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(QPointF(0, 0), thumbnailSize);
    QLinearGradient g(tile.topLeft(), tile.bottomRight());
    g.setColorAt(0, SystemColors::blue());
    g.setColorAt(1, SystemColors::purple());
    p.fillRect(tile, g);
    // The card leans through the renderer's own projection, so it matches the rendered mockup.
    const auto quad = AnnotateExporter::mockupQuad(QSizeF(30, 20), preset.rotationX, preset.rotationY,
                                                   preset.rotationZ, preset.perspective);
    // The quad's corners lie about the origin, so they are shifted by the tile's centre, (30, 19).
    QPolygonF card;
    for (const QPointF& corner : quad)
        card << corner + tile.center();
    p.setPen(Qt::NoPen);
    // The shadow is the same card half a point to the right and down, drawn first so that the
    // white card covers all but its edge.
    p.setBrush(QColor(0, 0, 0, 84));
    p.drawPolygon(card.translated(0.5, 0.5));
    p.setBrush(Qt::white);
    p.drawPolygon(card);
    return image;
}

void MockupPresetButtonInline::paintEvent(QPaintEvent*) {
    if (m_thumbnail.isNull())
        m_thumbnail = thumbnail(m_preset, devicePixelRatioF());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // A button widened by its name keeps the thumbnail in the middle: at a width of 80 it starts
    // at x = 10.
    QRectF frame(QPointF((width() - thumbnailSize.width()) / 2, 0), thumbnailSize);
    if (m_isHovered) {
        const QPointF c = frame.center();
        // Grows the frame by 5% about its centre, as 0.525 is half of 1.05: 60 by 38 becomes 63 by
        // 39.9.
        frame = QRectF(c - QPointF(frame.width() * 0.525, frame.height() * 0.525), frame.size() * 1.05);
    }
    QPainterPath clip;
    clip.addRoundedRect(frame, 4, 4);
    p.save();
    p.setClipPath(clip);
    p.drawImage(frame, m_thumbnail);
    // The clip has to go before the border is drawn, or the outer half of the line would be cut
    // away.
    p.restore();
    p.setPen(m_isSelected ? QPen(PlatformColors::accent(), 2)
                          : QPen(withOpacity(QColor(142, 142, 147), 0.3), 1));
    p.drawPath(clip);
    p.setFont(nameFont());
    p.setPen(m_isSelected ? PlatformColors::primary() : PlatformColors::secondary());
    const QRectF name(0, thumbnailSize.height() + 4, width(), height() - thumbnailSize.height() - 4);
    p.drawText(name, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
               QFontMetrics(nameFont()).elidedText(m_preset.name, Qt::ElideRight, width()));
}

void MockupPresetButtonInline::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    m_isHovered = true;
    update();
}

void MockupPresetButtonInline::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_isHovered = false;
    update();
}

MockupPresetBarInline::MockupPresetBarInline(AnnotateMockupState& mockup, const QList<MockupPreset>& presets,
                                             QWidget* parent)
    : QScrollArea(parent), m_mockup(&mockup) {
    setFixedHeight(barHeight);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    for (const MockupPreset& preset : presets) {
        auto* b = new MockupPresetButtonInline(preset, false, strip);
        // The preset is captured by value, since the loop's reference ends with the constructor;
        // the button can then be clicked at any later time.
        connect(b, &QAbstractButton::clicked, this, [this, preset] {
            if (m_mockup)
                m_mockup->applyMockupPreset(preset);
        });
        m_buttons << b;
        row->addWidget(b);
    }
    row->addStretch(1);
    setWidget(strip);
    connect(&mockup, &AnnotateMockupState::changed, this, &MockupPresetBarInline::refresh);
    // The buttons were all created unselected, so this call sets the first mark.
    refresh();
}

void MockupPresetBarInline::refresh() {
    if (!m_mockup)
        return;
    const auto selected = m_mockup->selectedMockupPresetId();
    for (MockupPresetButtonInline* b : m_buttons)
        b->setSelected(selected == b->preset().id);
}

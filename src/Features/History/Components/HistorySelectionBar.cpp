/*
 * Builds and paints a capsule with a count label and hand-drawn buttons. Measurements are kept in
 * unscaled points; layoutItems multiplies them into widget pixels, while the paint methods scale
 * the painter instead. Set the public scale and dark fields before calling setState, which passes
 * them on to the children, and call layoutItems after it, since that measures the text and
 * visibility set there. No click is handled here, so the buttons act only through what is
 * connected to them from outside.
 */
#include "HistorySelectionBar.h"

#include "Features/History/HistoryPalette.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/PreferencesHistory.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

HistorySelectionControlButton::HistorySelectionControlButton(const QString& title, const QString& symbol,
                                                             bool destructive, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_destructive(destructive) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    // Clicking the button leaves the keyboard focus where it is.
    setFocusPolicy(Qt::NoFocus);
}

double HistorySelectionControlButton::naturalWidth() const {
    // The symbol's 12 points, a gap of 4 and the title in the font paintEvent uses, all unscaled,
    // so a title 50 wide gives 66. The sum has to agree with the text position of 16 in
    // paintEvent.
    return 12 + 4 + QFontMetricsF(HistoryPalette::font(11, QFont::DemiBold)).horizontalAdvance(text());
}

void HistorySelectionControlButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    const QColor color = m_destructive ? QColor(255, 69, 58)
                                       : (dark ? HistoryPalette::white(0.82) : HistoryPalette::black(0.82));
    // The painter is already scaled, so pixels are divided back into points: 64 pixels at scale 2
    // are 32 points, which puts the top of the symbol at 10.
    const double h = height() / scale;
    SymbolImage::paint(p, QRectF(0, (h - 12) / 2, 12, 12), m_symbol, color);
    p.setFont(HistoryPalette::font(11, QFont::DemiBold));
    p.setPen(color);
    p.drawText(QRectF(16, 0, width() / scale - 16, h), Qt::AlignLeft | Qt::AlignVCenter, text());
}

HistorySelectionBarWidget::HistorySelectionBarWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("historySelectionBar"));
    // The bar is the Qt parent of the label and the buttons and deletes them with itself.
    count = new QLabel(this);
    selectAll = new HistorySelectionControlButton(L10n::PreferencesHistory::selectAll(),
                                                  QStringLiteral("checkmark.circle"), false, this);
    clear = new HistorySelectionControlButton(L10n::PreferencesHistory::clearSelection(),
                                              QStringLiteral("xmark.circle"), false, this);
    remove =
        new HistorySelectionControlButton(L10n::Common::deleteAction(), QStringLiteral("trash"), true, this);
}

void HistorySelectionBarWidget::setState(int selected, bool showsSelectAll) {
    count->setText(L10n::PreferencesHistory::selectedCaptures(selected));
    selectAll->setVisible(showsSelectAll);
    // The label draws itself without a scaled painter, so its font size has to carry the scale.
    // The buttons take the scale and theme as fields and apply them when they paint.
    count->setFont(HistoryPalette::font(11 * scale, QFont::DemiBold));
    QPalette pal = count->palette();
    pal.setColor(QPalette::WindowText, dark ? HistoryPalette::white(0.84) : HistoryPalette::black(0.84));
    count->setPalette(pal);
    for (HistorySelectionControlButton* b : {selectAll, clear, remove}) {
        b->scale = scale;
        b->dark = dark;
        b->update();
    }
}

double HistorySelectionBarWidget::naturalWidth() const {
    // Covers the capsule only, from its padding and symbol to the last button. The shadow margin
    // comes on top, so a capsule of this width needs a widget 24 points wider.
    double w = 2 * padX + 12 + 4 +
               QFontMetricsF(HistoryPalette::font(11, QFont::DemiBold)).horizontalAdvance(count->text());
    // Clear and Delete always count, Select All only when setState left it visible. isVisibleTo
    // gives the right answer even while the bar itself is not shown yet.
    for (const HistorySelectionControlButton* b : {selectAll, clear, remove})
        if (b->isVisibleTo(this) || b != selectAll)
            w += spacing + b->naturalWidth();
    return w;
}

void HistorySelectionBarWidget::layoutItems() {
    // The first child starts after the margin, the padding, the symbol and its gap: 12 + 14 + 12 +
    // 4 = 42 points.
    double x = shadowRoom + padX + 12 + 4;
    const QFontMetricsF fm(HistoryPalette::font(11, QFont::DemiBold));
    const double countWidth = fm.horizontalAdvance(count->text()) + 2;
    // toAlignedRect grows each rectangle outwards to whole pixels, so a fractional width is not
    // cut off. The running x stays in unrounded points, which keeps rounding errors from building
    // up along the row.
    const auto place = [&](QWidget* w, double width) {
        w->setGeometry(
            QRectF(x * scale, shadowRoom * scale, width * scale, barHeight * scale).toAlignedRect());
        x += width + spacing;
    };
    place(count, countWidth);
    // A hidden Select All takes no slot, so Clear moves up next to the count.
    for (HistorySelectionControlButton* b : {selectAll, clear, remove})
        if (b != selectAll || !b->isHidden())
            place(b, b->naturalWidth());
}

void HistorySelectionBarWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    const QRectF capsule(shadowRoom, shadowRoom, width() / scale - 2 * shadowRoom, barHeight);
    QPainterPath shape;
    shape.addRoundedRect(capsule, barHeight / 2, barHeight / 2);
    // Three stacked fills stand in for a blur, the widest first: grow is 9, 6 and 3, half of it on
    // each side. Each has a third of the shadow's opacity, so the shadow is densest near the
    // capsule, where they all overlap.
    for (int i = 3; i >= 1; --i) {
        QPainterPath s;
        const double grow = 18.0 * i / 6.0;
        s.addRoundedRect(capsule.translated(0, 8).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2),
                         barHeight / 2 + grow / 2, barHeight / 2 + grow / 2);
        p.fillPath(s, dark ? HistoryPalette::black(0.32 / 3) : HistoryPalette::black(0.14 / 3));
    }
    // The ultra-thin material over its tint; the solid surface without a compositing manager.
    if (translucent)
        p.fillPath(shape, dark ? QColor(40, 40, 46, 150) : QColor(250, 250, 252, 150));
    else
        p.fillPath(shape, dark ? QColor(44, 44, 50) : QColor(244, 244, 246));
    // This tint goes over both the translucent and the solid fill.
    p.fillPath(shape, dark ? HistoryPalette::black(0.18) : HistoryPalette::white(0.42));
    p.setPen(QPen(dark ? HistoryPalette::white(0.16) : HistoryPalette::white(0.7), 1));
    p.drawPath(shape);
    SymbolImage::paint(p, QRectF(shadowRoom + padX, shadowRoom + (barHeight - 12) / 2, 12, 12),
                       u"checkmark.circle.fill",
                       dark ? HistoryPalette::white(0.84) : HistoryPalette::black(0.84));
}

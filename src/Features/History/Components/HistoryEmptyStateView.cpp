/*
 * Draws the centred card shown in place of captures: a symbol, a title and a hint on a rounded
 * surface. The active filter and search choose all three through static functions, which setState
 * also uses for the accessible texts, so what is painted and what is read out agree. Each setter
 * stores its value and schedules a repaint, and paintEvent measures the texts anew each time.
 */
#include "HistoryEmptyStateView.h"

#include "Features/History/HistoryPalette.h"
#include "Platform/Symbols/SymbolImage.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

using HistoryPalette::black;
using HistoryPalette::white;

HistoryEmptyStateView::HistoryEmptyStateView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("historyEmptyState"));
    // Clicks and wheel events pass through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Gives the view its accessible texts from the start, before a caller sets a state.
    setState(std::nullopt, false);
}

// A search outranks the filter: with both set, the title speaks of matches and not of the missing
// type.
QString HistoryEmptyStateView::title(std::optional<CaptureHistoryType> filter, bool hasSearch) {
    if (hasSearch)
        return QStringLiteral("No matches found");
    if (!filter)
        return QStringLiteral("No captures yet");
    switch (*filter) {
    case CaptureHistoryType::screenshot:
        return QStringLiteral("No screenshots yet");
    case CaptureHistoryType::video:
        return QStringLiteral("No videos yet");
    case CaptureHistoryType::gif:
        return QStringLiteral("No GIFs yet");
    }
    return {};
}

QString HistoryEmptyStateView::hint(bool hasSearch) {
    return hasSearch ? QStringLiteral("Try a different search term.")
                     : QStringLiteral("Take a screenshot or record your screen to see them here.");
}

QString HistoryEmptyStateView::symbolName(std::optional<CaptureHistoryType> filter, bool hasSearch) {
    if (hasSearch)
        return QStringLiteral("magnifyingglass");
    return filter ? systemIconName(*filter) : QStringLiteral("square.grid.2x2");
}

void HistoryEmptyStateView::setState(std::optional<CaptureHistoryType> filter, bool hasSearch) {
    m_filter = filter;
    m_hasSearch = hasSearch;
    // Read by assistive tools (and the process tests) as the view's text.
    setAccessibleName(title(filter, hasSearch));
    setAccessibleDescription(hint(hasSearch));
    update();
}

void HistoryEmptyStateView::setDark(bool dark) {
    m_dark = dark;
    update();
}

void HistoryEmptyStateView::setTranslucent(bool translucent) {
    m_translucent = translucent;
    update();
}

void HistoryEmptyStateView::setScale(double scale) {
    m_scale = scale;
    update();
}

void HistoryEmptyStateView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(m_scale, m_scale);
    // The painter is scaled, so the widget's size is divided by the same factor: 900 pixels at
    // scale 1.5 are 600 points.
    const QSizeF area = QSizeF(size()) / m_scale;
    QFont titleFont;
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::DemiBold);
    QFont bodyFont;
    bodyFont.setPixelSize(13);
    const QString hintText = hint(m_hasSearch);
    // Measures the hint wrapped at 300 points; the height of 1000 is only room for the lines, and
    // the returned box has the height they take.
    const QRectF hintBox = QFontMetricsF(bodyFont).boundingRect(
        QRectF(0, 0, 300, 1000), Qt::AlignHCenter | Qt::TextWordWrap, hintText);
    const double titleWidth = QFontMetricsF(titleFont).horizontalAdvance(title(m_filter, m_hasSearch));
    const double contentWidth = std::max({48.0, titleWidth, hintBox.width()});
    const double titleHeight = QFontMetricsF(titleFont).height();
    // Symbol, gap, title, gap and hint from top to bottom, the order in which y advances below; a
    // change here has to be made there too. With a title 24 high and a hint of 32 this is 136, and
    // the card is 188 with its 26 points above and below.
    const double contentHeight = 48 + 16 + titleHeight + 16 + hintBox.height();
    const QSizeF card(contentWidth + 60, contentHeight + 52);
    const QRectF cardRect(QPointF((area.width() - card.width()) / 2, (area.height() - card.height()) / 2),
                          card);
    QPainterPath shape;
    shape.addRoundedRect(cardRect, 24, 24);
    // The regular material: translucent over the backdrop, or the solid surface without compositing.
    p.fillPath(shape, m_translucent ? (m_dark ? white(0.06) : white(0.5))
                                    : (m_dark ? QColor(52, 52, 58) : QColor(246, 246, 248)));
    p.setPen(QPen(m_dark ? white(0.08) : black(0.05), 1));
    p.drawPath(shape);
    const QColor secondary = m_dark ? white(0.55) : black(0.5);
    QColor symbolTint = secondary;
    // Halves the text colour's opacity, so the symbol stays fainter than the hint: 0.55 becomes
    // 0.275 in the dark look.
    symbolTint.setAlphaF(secondary.alphaF() * 0.5f);
    double y = cardRect.top() + 26;
    SymbolImage::paint(p, QRectF(cardRect.center().x() - 24, y, 48, 48), symbolName(m_filter, m_hasSearch),
                       symbolTint);
    y += 48 + 16;
    p.setFont(titleFont);
    p.setPen(m_dark ? white(0.9) : black(0.85));
    p.drawText(QRectF(cardRect.left(), y, cardRect.width(), titleHeight), Qt::AlignCenter,
               title(m_filter, m_hasSearch));
    y += titleHeight + 16;
    p.setFont(bodyFont);
    p.setPen(secondary);
    // Uses the same width, flags and font as the measurement, so the lines break alike and fit the
    // measured height, even where the card is narrower than 300.
    p.drawText(QRectF(cardRect.center().x() - 150, y, 300, hintBox.height()),
               Qt::AlignHCenter | Qt::TextWordWrap, hintText);
}

/*
 * Paints the empty editor's invitation: a dashed frame, then a symbol, a title, a subtitle and a
 * row of format chips beneath each other. The only state is the drag-over flag, which switches
 * frame and symbol to the accent colour. Heights are summed before drawing to centre the stack,
 * and y then moves down by the same amounts.
 */
#include "Features/Annotate/Components/AnnotateDropZoneView.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Localization/Texts/AnnotateUI.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

AnnotateDropZoneView::AnnotateDropZoneView(QWidget* parent) : QWidget(parent) {
    // Clicks pass through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AnnotateDropZoneView::setDragOver(bool on) {
    // Repeated calls with the same value, as during a moving drag, cost no repaint.
    if (on == m_isDragOver)
        return;
    m_isDragOver = on;
    update();
}

const QStringList& AnnotateDropZoneView::formatChips() {
    // Only formats that are read: HEIC has no decoder here.
    static const QStringList chips{QStringLiteral("PNG"), QStringLiteral("JPG"), QStringLiteral("GIF"),
                                   QStringLiteral("TIFF")};
    return chips;
}

void AnnotateDropZoneView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    QColor secondary = palette().color(QPalette::PlaceholderText);
    // The placeholder colour can be translucent; full alpha makes the subtitle and symbol solid.
    // The frame and the chips set their own alpha.
    secondary.setAlpha(255);
    const QColor text = palette().color(QPalette::WindowText);

    // The frame, 40 points in from every edge, its 2-point line inside the edge.
    QColor frameColor = m_isDragOver ? accent : secondary;
    if (!m_isDragOver)
        frameColor.setAlphaF(0.5f);
    QPen pen(frameColor, 2, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    // Dash lengths count in pen widths: with a width of 2, {4, 2} draws 8 and skips 4.
    pen.setDashPattern({4, 2});
    pen.setMiterLimit(10);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so 41 is the inset of 40 plus half the line width. Radius 11
    // on the path gives 12 at the outer edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(41, 41, -41, -41), 11, 11);

    // The stack, centred in the whole zone.
    QFont titleFont = font();
    titleFont.setPointSizeF(font().pointSizeF() * 1.4);
    titleFont.setWeight(QFont::Medium);
    QFont subtitleFont = font();
    subtitleFont.setPointSizeF(font().pointSizeF() * 0.95);
    QFont chipFont = font();
    chipFont.setPointSizeF(font().pointSizeF() * 0.8);
    const QString title = L10n::AnnotateUI::dropImageHere();
    const QString subtitle = L10n::AnnotateUI::captureScreenshotToAnnotate();
    const QFontMetricsF tm(titleFont), sm(subtitleFont), cm(chipFont);
    const double chipHeight = cm.height() + 8;
    // These heights and gaps must match the steps of y below, or the stack leaves the centre. A
    // stack of 200 in a zone 400 high starts at 100.
    const double stackHeight = 64 + 20 + tm.height() + 20 + sm.height() + 20 + chipHeight;
    double y = (height() - stackHeight) / 2;
    const double cx = width() / 2.0;
    const QImage symbol = SymbolImage::image(u"photo.on.rectangle.angled", 64,
                                             m_isDragOver ? accent : secondary, devicePixelRatioF());
    p.drawImage(QRectF(cx - 32, y, 64, 64), symbol);
    y += 64 + 20;
    p.setFont(titleFont);
    p.setPen(text);
    p.drawText(QRectF(0, y, width(), tm.height()), Qt::AlignHCenter | Qt::AlignVCenter, title);
    y += tm.height() + 20;
    p.setFont(subtitleFont);
    p.setPen(secondary);
    p.drawText(QRectF(0, y, width(), sm.height()), Qt::AlignHCenter | Qt::AlignVCenter, subtitle);
    y += sm.height() + 20;
    double chipsWidth = 0;
    for (const QString& chip : formatChips())
        chipsWidth += cm.horizontalAdvance(chip) + 16;
    // Four chips have three gaps, 24 in all. Each chip is its text plus 8 on either side.
    chipsWidth += 8 * (formatChips().size() - 1);
    double x = cx - chipsWidth / 2;
    p.setFont(chipFont);
    QColor chipBackground = secondary;
    chipBackground.setAlphaF(0.2f);
    for (const QString& chip : formatChips()) {
        const QRectF r(x, y, cm.horizontalAdvance(chip) + 16, chipHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(chipBackground);
        p.drawRoundedRect(r, 4, 4);
        p.setPen(text);
        p.drawText(r, Qt::AlignCenter, chip);
        x += r.width() + 8;
    }
}

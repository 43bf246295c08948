/*
 * Turns a text, a font and a presentation into box sizes and text positions. Widths and heights
 * come from font metrics taken on a fixed-density device, so results do not depend on the screen.
 * A new or edited box gets its rectangle from bounds, which fixes the width first, wraps the text
 * to the column inside the insets and derives the height from that. textRect goes the other way
 * and places the text inside an existing box, with the same insets and wrapping.
 */
#include "Features/Annotate/State/AnnotateTextLayout.h"

#include "Services/Annotation/TextBubbleGeometry.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace AnnotateTextLayout {

namespace {

// A paint device of 72 dots per inch, so that one font point measures one image point.
const QPaintDevice* pointDevice() {
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        // 72 dots per inch is 72 / 0.0254 = 2834.6 dots per metre, and the setter takes whole
        // numbers.
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return &device;
}

QFontMetricsF metrics(const QFont& font) {
    return QFontMetricsF(font, const_cast<QPaintDevice*>(pointDevice()));
}

QString measurementText(const QString& text) {
    // An empty text is measured as one space, so its box still gets the height of a line.
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

QSizeF insets(TextPresentation presentation, const QFont& font) {
    return TextBubbleGeometry::contentInsets(presentation, font.pointSizeF());
}

} // namespace

QFont font(double size, const std::optional<QString>& fontName) {
    const double clamped = std::clamp(size, 8.0, 144.0);
    QFont f = fontName && QFontDatabase::hasFamily(*fontName)
                  ? QFont(*fontName)
                  : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPointSizeF(clamped);
    return f;
}

QFont displayFont(double size, const std::optional<QString>& fontName, double scale) {
    QFont f = font(size, fontName);
    // The scale is applied after font has clamped the size, so the result may leave 8…144: size
    // 200 at scale 2 gives 144 * 2 = 288. The floor of 1 keeps the point size positive, which
    // setPointSizeF requires.
    f.setPointSizeF(std::max(f.pointSizeF() * scale, 1.0));
    return f;
}

double lineHeight(const QFont& font) {
    const auto m = metrics(font);
    return m.ascent() + m.descent() + m.leading();
}

QSizeF singleLineSize(const QString& text, const QFont& font) {
    const auto m = metrics(font);
    return {m.horizontalAdvance(measurementText(text)), m.height()};
}

QSizeF contentSize(const QString& text, const QFont& font, double constrainedWidth) {
    const auto m = metrics(font);
    const QRectF r = m.boundingRect(QRectF(0, 0, constrainedWidth, maxHeight),
                                    Qt::TextWordWrap | Qt::AlignLeft, measurementText(text));
    return r.size();
}

double clampedWidth(double width, double maximum) {
    // The minimum wins over a smaller maximum: a maximum of 10 gives an upper limit of 30.
    const double upper = std::max(minWidth, std::min(maxWidth, maximum));
    return std::min(upper, std::max(minWidth, width));
}

double minimumHeight(const QFont& font, TextPresentation presentation) {
    return 2 * insets(presentation, font).height() + std::ceil(lineHeight(font));
}

double preferredAutoWidth(const QString& text, const QFont& font, double minimumWidth, double maximumWidth,
                          TextPresentation presentation) {
    const double natural =
        std::ceil(singleLineSize(text, font).width()) + 2 * insets(presentation, font).width();
    const double upper = std::max(minWidth, std::min(maxWidth, maximumWidth));
    // The lower limit is held at or below the upper one, because std::clamp is undefined
    // otherwise. A minimum of 200 with a maximum of 120 gives 120 for both.
    const double lower = std::min(upper, std::max(minWidth, minimumWidth));
    return std::clamp(natural, lower, upper);
}

QRectF bounds(const QString& text, const QFont& font, const QPointF& origin,
              const std::optional<double>& constrainedWidth, double maximumHeight,
              TextPresentation presentation) {
    const QSizeF in = insets(presentation, font);
    const double width = constrainedWidth
                             ? clampedWidth(*constrainedWidth, maxWidth)
                             : preferredAutoWidth(text, font, defaultInitialWidth, maxWidth, presentation);
    const double column = std::max(width - 2 * in.width(), minContentWidth);
    const double textHeight = std::ceil(contentSize(text, font, column).height());
    // The cap leaves room for one line plus 8 even when maximumHeight is tiny or negative. It is
    // applied last, so it also beats minimumHeight.
    const double cap = std::max(std::ceil(lineHeight(font)) + 8, std::min(maxHeight, maximumHeight));
    const double height =
        std::min(cap, std::max(textHeight + 2 * in.height(), minimumHeight(font, presentation)));
    return {origin, QSizeF(width, height)};
}

QRectF textRect(const QString& text, const QFont& font, const QRectF& box, TextPresentation presentation) {
    const QRectF r = box.normalized();
    const QSizeF in = insets(presentation, font);
    const double column = std::max(r.width() - 2 * in.width(), minContentWidth);
    const double textHeight = std::ceil(contentSize(text, font, column).height());
    // Text shorter than the box is centred: 40 in a box of 100 starts 30 below the top. Taller
    // text is cut to the box height and starts at its top.
    const double drawn = std::min(std::max(r.height(), 0.0), textHeight);
    return {r.left() + in.width(), r.top() + std::max((r.height() - drawn) / 2, 0.0), column, drawn};
}

QSizeF textEditorInset(double scale, TextPresentation presentation, double fontSize) {
    const QSizeF in = TextBubbleGeometry::contentInsets(presentation, fontSize);
    const double s = std::max(scale, 0.0001);
    return {in.width() * s, in.height() * s};
}

} // namespace AnnotateTextLayout

/*
 * Supplies the controls of the properties bar: the button with a custom label, the color swatch,
 * the text style glyph, the font-size combo with its menu, and the caret's outline. Most of them
 * only paint and report clicks, while the owner decides what is selected or marked and tells them.
 * The combo does more: it opens a menu as a child of the window, passes the chosen size to a
 * callback, and has to remove that menu itself when it is hidden or destroyed.
 */
#include "InlineAreaPropertyControls.h"

#include "InlineAreaLayout.h"
#include "InlineAreaTooltip.h"

#include "Shared/Localization/Texts/AnnotateQuor.h"

#include "Features/Annotate/Models/AnnotateQuorDrawSettings.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Styles/DesignTokens.h"
#include "Shared/Styles/QuorPanelChrome.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QEnterEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace {

void fillRounded(QPainter& p, const QRectF& r, double radius, const QColor& color) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, color);
}

QFont digitsFont() {
    return Typography::systemFont(12);
}

// One row of the font-size menu.
class SizeRow : public InlineAreaHoverButton {
public:
    // The highlight is fixed when the row is made, which is enough because toggle() builds a new
    // menu each time it opens.
    SizeRow(double size, bool highlighted, ColorScheme scheme, QWidget* parent)
        : InlineAreaHoverButton(scheme, parent), m_highlighted(highlighted) {
        setText(QString::number(qint64(size)));
        setFixedSize(60, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), backgroundColor());
        p.setPen(m_highlighted ? QuorScreenshotTheme::brandBlue : QuorScreenshotTheme::icon(colorScheme()));
        p.setFont(digitsFont());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_highlighted;
};

} // namespace

// ---- Property button ----

InlineAreaPropertyButton::InlineAreaPropertyButton(const QString& tooltip, InlineAreaEdge tooltipEdge,
                                                   ColorScheme scheme, LabelPainter label,
                                                   std::optional<double> width, QWidget* parent)
    : InlineAreaHoverButton(scheme, parent), m_label(std::move(label)),
      m_tooltip(new InlineAreaTooltip(this, tooltip, tooltipEdge)) {
    setAccessibleName(tooltip);
    // 28 is both the default and the minimum width: no value or 24 gives 28, while 89 stays 89.
    setFixedSize(int(std::max(width.value_or(28.0), 28.0)), 28);
}

void InlineAreaPropertyButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    fillRounded(p, rect(), QuorScreenshotTheme::buttonCornerRadius, backgroundColor());
    const QColor icon = isSelected() ? QuorScreenshotTheme::selectedIcon(colorScheme())
                                     : QuorScreenshotTheme::icon(colorScheme());
    // Calling an empty std::function throws, so a button without a label paints just its
    // background.
    if (m_label)
        m_label(p, QRectF(rect()), icon);
}

void InlineAreaPropertyButton::hoverChanged(bool hovering) {
    m_tooltip->hoverChanged(hovering);
}

// ---- Swatch ----

InlineAreaColorSwatch::InlineAreaColorSwatch(AnnotateQuorColor color, QWidget* parent)
    : QAbstractButton(parent), m_color(color) {
    setFixedSize(18, 18);
    // A swatch never takes the keyboard focus itself, neither by click nor by Tab.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(displayName(color));
}

void InlineAreaColorSwatch::setMarked(bool marked) {
    m_marked = marked;
    update();
}

void InlineAreaColorSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    fillRounded(p, rect(), 3, ::color(m_color));
    // White gets a faint dark outline because its edge would be lost on a light panel.
    if (m_color == AnnotateQuorColor::white) {
        QPainterPath border;
        border.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        p.strokePath(border, QPen(QColor(0, 0, 0, 46), 1));
    }
    if (m_marked) {
        // The check mark is dark on light colors and white on the others, so it stays visible on
        // each swatch. At 10 points in an 18-point swatch it starts at (18 - 10) / 2 = 4.
        const QColor mark =
            prefersDarkForeground(m_color) ? QColor::fromRgbF(0.12f, 0.12f, 0.12f) : QColor(Qt::white);
        const QImage check = SymbolImage::image(u"checkmark", 10, mark, devicePixelRatioF());
        p.drawImage(QRectF(4, 4, 10, 10), check);
    }
}

// ---- Text style glyph ----

void InlineAreaTextStyleGlyph::paint(QPainter& p, const QRectF& bounds, AnnotateQuorTextStyle style,
                                     const QColor& color, const QColor& panel) {
    const QString glyph = QStringLiteral("T");
    // The painter belongs to the caller, and the font, pen and render hint change below; restore()
    // at the end gives them back.
    p.save();
    switch (style) {
    case AnnotateQuorTextStyle::normal:
        p.setFont(Typography::systemFont(16, QFont::DemiBold));
        p.setPen(color);
        p.drawText(bounds, Qt::AlignCenter, glyph);
        break;
    case AnnotateQuorTextStyle::fill: {
        const QRectF tile(bounds.center() - QPointF(9, 9), QSizeF(18, 18));
        p.setRenderHint(QPainter::Antialiasing);
        fillRounded(p, tile, 3, color);
        p.setFont(Typography::systemFont(12, QFont::DemiBold));
        p.setPen(panel);
        p.drawText(tile, Qt::AlignCenter, glyph);
        break;
    }
    case AnnotateQuorTextStyle::outline:
        p.setFont(Typography::systemFont(16, QFont::DemiBold));
        p.setPen(color);
        // Four copies shifted by 0.9 points form a thick letter, and the copy in the panel's color
        // drawn on top leaves only its rim. The order matters: drawn first, the inner letter would
        // be covered.
        for (const QPointF offset : {QPointF(-0.9, 0), QPointF(0.9, 0), QPointF(0, -0.9), QPointF(0, 0.9)})
            p.drawText(bounds.translated(offset), Qt::AlignCenter, glyph);
        p.setPen(panel);
        p.drawText(bounds, Qt::AlignCenter, glyph);
        break;
    }
    p.restore();
}

// ---- Font-size combo ----

InlineAreaFontSizeCombo::InlineAreaFontSizeCombo(double fontSize, bool opensUpward, ColorScheme scheme,
                                                 std::function<void(double)> onSelect, QWidget* parent)
    : QAbstractButton(parent), m_fontSize(fontSize), m_opensUpward(opensUpward), m_scheme(scheme),
      m_onSelect(std::move(onSelect)) {
    setFixedSize(60, 26);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(L10n::AnnotateQuor::fontSize());
    connect(this, &QAbstractButton::clicked, this, &InlineAreaFontSizeCombo::toggle);
}

InlineAreaFontSizeCombo::~InlineAreaFontSizeCombo() {
    // The menu's parent is the window, not this combo, so it would outlive the combo if it were
    // not deleted here.
    if (m_menu)
        delete m_menu.data();
}

QString InlineAreaFontSizeCombo::faceText(double fontSize) {
    // Rounds to the nearest whole size, so 17.6 shows as 18.
    return QString::number(qint64(std::llround(fontSize)));
}

std::optional<double> InlineAreaFontSizeCombo::highlightedSize(double fontSize) {
    for (double size : AnnotateQuorDrawSettings::fontSizes)
        if (std::abs(size - fontSize) < 0.5)
            return size;
    return std::nullopt;
}

void InlineAreaFontSizeCombo::toggle() {
    // A click while the menu is open only closes it. Deleting the menu also clears the guarded
    // pointer, so the repaint shows the closed state.
    if (m_menu) {
        delete m_menu.data();
        update();
        return;
    }
    // A child widget is clipped to its parent, so the menu hangs on the window to reach beyond the
    // small bar.
    QWidget* top = window();
    auto* menu = new QWidget(top);
    menu->setObjectName(QStringLiteral("InlineAreaFontSizeMenu"));
    auto* column = new QVBoxLayout(menu);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);
    const auto highlighted = highlightedSize(m_fontSize);
    for (double size : AnnotateQuorDrawSettings::fontSizes) {
        auto* row = new SizeRow(size, highlighted == size, m_scheme, menu);
        connect(row, &QAbstractButton::clicked, this, [this, size] {
            if (m_onSelect)
                m_onSelect(size);
            // This runs inside the row's own clicked signal, so the menu that owns the row is
            // deleted later and not at once. Clearing the pointer now makes the combo count as
            // closed right away.
            if (m_menu)
                m_menu->deleteLater();
            m_menu.clear();
            update();
        });
        column->addWidget(row);
    }
    // The size must be set before the position is worked out, since opening upward subtracts the
    // menu's height.
    menu->setFixedSize(column->sizeHint());
    quorPanelChrome(menu, 6, m_scheme);
    // The face's corner in the window's coordinates, which are the ones move() expects for the
    // menu. Downward, the offset of 30 is the 26-point face plus the gap of 4.
    const QPoint face = mapTo(top, QPoint(0, 0));
    // Downward the menu starts 4 points under the face; upward it ends 4 points above its bottom.
    const int y = m_opensUpward ? face.y() + height() - 4 - menu->height() : face.y() + 30;
    menu->move(face.x(), y);
    menu->show();
    menu->raise();
    m_menu = menu;
    update();
}

void InlineAreaFontSizeCombo::hideEvent(QHideEvent* e) {
    // The menu is not a child of the combo, so hiding the combo would otherwise leave it on
    // screen.
    if (m_menu)
        delete m_menu.data();
    QAbstractButton::hideEvent(e);
}

void InlineAreaFontSizeCombo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    // The blue frame marks an open menu, which is why opening and closing both ask for a repaint.
    p.strokePath(frame,
                 QPen(m_menu ? QuorScreenshotTheme::brandBlue : QuorScreenshotTheme::divider(m_scheme), 1));
    p.setPen(QuorScreenshotTheme::icon(m_scheme));
    p.setFont(digitsFont());
    p.drawText(QRectF(8, 0, width() - 16, height()), Qt::AlignLeft | Qt::AlignVCenter, faceText(m_fontSize));
    const QImage chevron = SymbolImage::image(
        u"chevron.down", 9, QuorScreenshotTheme::secondaryText(m_scheme), devicePixelRatioF());
    p.drawImage(QRectF(width() - 8 - 9, (height() - 9) / 2.0, 9, 9), chevron);
}

// ---- Caret ----

QPainterPath InlineAreaCaretShape::path(const QRectF& r, double caretX, InlineAreaEdge edge) {
    // caretX counts from the rectangle's left edge. The base lies 1 point inside the panel, and
    // the tip reaches 6 points out, the same as the bar's caretMargin: for a panel from 0 to 40
    // with the caret at the bottom, the base is at 39 and the tip at 46. A longer tip would be cut
    // off at the widget's edge.
    const double x = r.left() + caretX, h = InlineAreaLayout::caretWidth / 2, ch = 6;
    QPainterPath path;
    if (edge == InlineAreaEdge::bottom) {
        path.moveTo(x - h, r.bottom() - 1);
        path.lineTo(x, r.bottom() + ch);
        path.lineTo(x + h, r.bottom() - 1);
    } else {
        path.moveTo(x - h, r.top() + 1);
        path.lineTo(x, r.top() - ch);
        path.lineTo(x + h, r.top() + 1);
    }
    path.closeSubpath();
    return path;
}

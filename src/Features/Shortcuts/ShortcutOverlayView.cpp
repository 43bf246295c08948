/*
 * Builds the whole card once, in the constructor, from the sections it is given: header, scrolling
 * list and footer, with small painted widgets for panels, dividers, pills and badges.
 * buildSection() makes a titled group and calls buildRow() for each item in it. Colours are taken
 * from the palette during construction for the labels, panels and icons, so new content or colours
 * there need a new view. Afterwards only the backdrop changes, through setTranslucentBackdrop().
 * Clicks on the buttons or the backdrop leave through the two callbacks, and the view never closes
 * itself.
 */
#include "ShortcutOverlayView.h"

#include "Shared/Components/KeyCapView.h"
#include "Shared/Components/ShortcutControlStyle.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/ShortcutOverlay.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace S = ShortcutControlStyle;

namespace {

// The colour goes into the label's own palette as a fixed value, so a later palette change in the
// parent does not recolour the text.
QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    return label;
}

// A rounded panel: fill and stroke in the primary colour at the given opacities.
class RoundedPanel : public QWidget {
public:
    RoundedPanel(double radius, QColor fill, QColor stroke, QWidget* parent)
        : QWidget(parent), m_radius(radius), m_fill(fill), m_stroke(stroke) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset centres the one-pixel stroke on whole pixels: at a width of 100 the
        // path runs from 0.5 to 99.5 and the stroke covers 0 to 100. Without it the outer half of
        // the stroke would be clipped.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
        p.fillPath(path, m_fill);
        p.setPen(QPen(m_stroke, 1));
        p.drawPath(path);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); } // taps on the card stay on it

private:
    double m_radius;
    QColor m_fill, m_stroke;
};

// A line one pixel high that starts at the indent and runs to the right edge. The opacity is
// halved when painting, so a divider made with 0.12 and 34 is drawn at 0.06 from x = 34 on.
class Divider : public QWidget {
public:
    Divider(double opacity, int indent, QWidget* parent)
        : QWidget(parent), m_opacity(opacity), m_indent(indent) {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(m_indent, 0, width() - m_indent, 1),
                   S::withAlpha(S::primary(palette()), m_opacity * 0.5));
    }

private:
    double m_opacity;
    int m_indent;
};

// A text in a grey pill: "None", the arrow rows.
class TextPill : public QWidget {
public:
    TextPill(QString text, QWidget* parent) : QWidget(parent), m_text(std::move(text)) {
        // Fixed in both directions, so a layout keeps the pill at its size hint and does not
        // stretch it across the row.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        // Must be the same font as in paintEvent(), or the text no longer fits its pill. The extra
        // 20 and 12 leave 10 at each side and 6 above and below: a text 40 wide and 15 high gives
        // a pill of 60 by 27.
        const QFontMetrics m(S::font(12, QFont::Medium, true));
        return {m.horizontalAdvance(m_text) + 20, m.height() + 12};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 7, 7);
        p.fillPath(path, S::withAlpha(S::secondary(palette()), 0.12));
        p.setPen(S::secondary(palette()));
        p.setFont(S::font(12, QFont::Medium, true));
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// A label that paints a capsule behind its own text; the contents margins count towards its size
// hint and so give the capsule its padding.
class OffBadge : public QLabel {
public:
    explicit OffBadge(QWidget* parent) : QLabel(L10n::Common::off(), parent) {
        setFont(S::font(10, QFont::DemiBold));
        setContentsMargins(6, 2, 6, 2);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, S::secondary(palette()));
        setPalette(p);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(S::withAlpha(S::secondary(palette()), 0.15));
        // A radius of half the height makes both ends semicircles at whatever height the font
        // gives.
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        // The label opens its own painter on this widget, and only one may be active at a time, so
        // this one ends first. The text then lands on top of the capsule.
        p.end();
        QLabel::paintEvent(event);
    }
};

} // namespace

// Both callbacks are called without a test when a click arrives, so neither may be empty.
ShortcutOverlayView::ShortcutOverlayView(const std::vector<ShortcutOverlaySection>& sections,
                                         std::function<void()> onClose, std::function<void()> onOpenSettings,
                                         QWidget* parent)
    : QWidget(parent), m_onClose(std::move(onClose)), m_onOpenSettings(std::move(onOpenSettings)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->setAlignment(Qt::AlignCenter);

    m_card = new RoundedPanel(14, S::withAlpha(S::windowBackground(palette()), 0.96),
                              S::withAlpha(S::primary(palette()), 0.08), this);
    m_card->setFixedWidth(cardWidth);
    // A widget holds one graphics effect: setting another on the card would delete this shadow.
    // The alpha of 51 out of 255 is an opacity of 0.2.
    auto* shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setBlurRadius(32);
    shadow->setOffset(0, 8);
    shadow->setColor(QColor(0, 0, 0, 51));
    m_card->setGraphicsEffect(shadow);
    outer->addWidget(m_card, 0, Qt::AlignCenter);

    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 16, 20, 16);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(textLabel(L10n::ShortcutOverlay::title(), S::font(20, QFont::DemiBold),
                                S::primary(palette()), m_card));
    titles->addWidget(
        textLabel(L10n::ShortcutOverlay::subtitle(), S::font(12), S::secondary(palette()), m_card));
    header->addLayout(titles);
    header->addStretch(1);
    auto* close = new QToolButton(m_card);
    close->setAutoRaise(true);
    close->setIcon(QIcon(S::symbolPixmap(QStringLiteral("xmark.circle.fill"), 36,
                                         S::withAlpha(S::secondary(palette()), 0.85))));
    close->setIconSize(QSize(18, 18));
    close->setToolTip(L10n::ShortcutOverlay::closeHelp());
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QToolButton::clicked, this, [this] { m_onClose(); });
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(new Divider(0.22, 0, m_card));

    // Sections, scrolling within at most 520.
    m_scroll = new QScrollArea(m_card);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, so rows fill the card and no horizontal bar
    // is needed.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(18);
    for (const ShortcutOverlaySection& section : sections)
        stack->addWidget(buildSection(section));
    // Set after the sections are in, since the size hint read below has to include them. The
    // scroll area takes ownership of the content, which was made without a parent.
    m_scroll->setWidget(content);
    m_scroll->setMaximumHeight(maxScrollHeight);
    // Short lists show in full and long ones scroll: content 300 high gives a minimum of 300,
    // while content 900 high gives 520, equal to the maximum, which fixes the height.
    m_scroll->setMinimumHeight(std::min(maxScrollHeight, content->sizeHint().height()));
    column->addWidget(m_scroll);
    column->addWidget(new Divider(0.22, 0, m_card));

    // Footer.
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(20, 14, 20, 14);
    auto* customize = new QPushButton(L10n::ShortcutOverlay::customizeInSettings(), m_card);
    customize->setDefault(true);
    customize->setFocusPolicy(Qt::NoFocus);
    QPalette prominent = customize->palette();
    prominent.setColor(QPalette::Button, S::accent(palette()));
    prominent.setColor(QPalette::ButtonText, palette().color(QPalette::HighlightedText));
    customize->setPalette(prominent);
    connect(customize, &QPushButton::clicked, this, [this] { m_onOpenSettings(); });
    footer->addWidget(customize);
    footer->addStretch(1);
    auto* closeButton = new QPushButton(L10n::Common::close(), m_card);
    closeButton->setFocusPolicy(Qt::NoFocus);
    connect(closeButton, &QPushButton::clicked, this, [this] { m_onClose(); });
    footer->addWidget(closeButton);
    column->addLayout(footer);
}

// Returns a widget without a parent; adding it to the caller's layout gives it one. A section
// without items still yields its title above an empty panel.
QWidget* ShortcutOverlayView::buildSection(const ShortcutOverlaySection& section) {
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    QFont titleFont = S::font(10, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    auto* title = textLabel(section.title.toUpper(), titleFont, S::secondary(palette()), widget);
    title->setObjectName(QStringLiteral("section-") + section.id);
    layout->addWidget(title);
    auto* group = new RoundedPanel(10, S::withAlpha(S::primary(palette()), 0.035),
                                   S::withAlpha(S::primary(palette()), 0.06), widget);
    auto* rows = new QVBoxLayout(group);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (size_t i = 0; i < section.items.size(); ++i) {
        rows->addWidget(buildRow(section.items[i]));
        // Dividers go between rows only: three items get two, a single item gets none.
        if (i + 1 < section.items.size())
            rows->addWidget(new Divider(0.12, 34, group));
    }
    layout->addWidget(group);
    return widget;
}

// Lays out, from left to right, the icon, the texts, a stretch that pushes the rest to the right
// edge, the badge if the item is off, and the keys. Like a section, the row gets its parent from
// the layout it is added to.
QWidget* ShortcutOverlayView::buildRow(const ShortcutOverlayItem& item) {
    auto* row = new QWidget;
    row->setObjectName(item.id);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 9, 12, 9);
    layout->setSpacing(10);
    auto* icon = new QLabel(row);
    icon->setFixedWidth(18);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(S::symbolPixmap(item.icon, 16, S::secondary(palette())));
    layout->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(item.title, S::font(13, QFont::Medium), S::primary(palette()), row));
    if (item.subtitle)
        texts->addWidget(textLabel(*item.subtitle, S::font(11), S::secondary(palette()), row));
    layout->addLayout(texts);
    layout->addStretch(1);
    if (!item.isEnabled)
        layout->addWidget(new OffBadge(row));
    // Heard as its action, described by its keys.
    row->setAccessibleName(item.title);
    // The display is either key caps or a text. std::get throws on any other alternative, so a
    // third kind would need its own branch here. For the description, parts such as "Ctrl" and "4"
    // are joined to "Ctrl+4".
    if (const auto* caps = std::get_if<ShortcutOverlayItem::Keycaps>(&item.display)) {
        layout->addWidget(new KeyCapGroupView(caps->parts, 12, row));
        row->setAccessibleDescription(caps->parts.join(u'+'));
    } else {
        const QString& text = std::get<ShortcutOverlayItem::Text>(item.display).value;
        layout->addWidget(new TextPill(text, row));
        row->setAccessibleDescription(text);
    }
    if (!item.isEnabled) {
        // The effect sits on the row, so it fades everything inside it, the badge and the keys
        // included.
        auto* effect = new QGraphicsOpacityEffect(row);
        effect->setOpacity(0.62);
        row->setGraphicsEffect(effect);
    }
    return row;
}

void ShortcutOverlayView::setTranslucentBackdrop(bool translucent) {
    // Only stores the state and schedules a repaint, so it may be called before the view is shown
    // as well as while it is visible.
    m_translucent = translucent;
    update();
}

void ShortcutOverlayView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Without a compositor the screen beneath cannot show through: black at 0.42 over a mid grey.
    p.fillRect(rect(),
               m_translucent ? QColor(0, 0, 0, int(255 * backdropOpacity)) : QColor(0x4A, 0x4A, 0x4A));
}

void ShortcutOverlayView::mousePressEvent(QMouseEvent* event) {
    // The card's geometry and the event position are both in this view's coordinates. The margins
    // around the card count as backdrop. Qt is still delivering the event when the callback runs,
    // so the callback must not delete the view at once; the manager defers the deletion.
    if (!m_card->geometry().contains(event->position().toPoint()))
        m_onClose();
    event->accept();
}

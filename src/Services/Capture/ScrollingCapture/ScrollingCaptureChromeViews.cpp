/*
 * Builds the widgets shown around a scrolling-capture selection: start and help buttons, help
 * card, autoscroll pill, result bar and message bubble. Clicks either run a callback given by the
 * owner or write to the session model, and the views that depend on the model are refreshed by its
 * change signal through followModel. Sizes flow the other way: each view's sizeHint is measured
 * with the same fonts and paddings that its painting uses, and ScrollingCaptureChromePanel reads
 * that hint to size its window. The two sides of each such pair have to change together.
 */
#include "ScrollingCaptureChromeViews.h"

#include "Platform/Symbols/SymbolImage.h"
#include "ScrollingCaptureSessionModel.h"
#include "Shared/Localization/Texts/Zizadirevo.h"
#include "Shared/Styles/QuorPanelChrome.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace T = QuorScreenshotTheme;

namespace {

QFont systemFont(double size, QFont::Weight weight = QFont::Normal) {
    QFont f;
    f.setPointSizeF(size);
    f.setWeight(weight);
    return f;
}

// Model changes are announced before they happen: views redraw on the next turn.
void followModel(ScrollingCaptureSessionModel& model, QObject* view, std::function<void()> refresh) {
    // The view is the context object, so the connection ends with it and a refresh lambda may
    // capture the view's raw pointer. A queued call runs from the event loop, by which time the
    // model holds the new value that the refresh reads.
    QObject::connect(&model, &ScrollingCaptureSessionModel::willChange, view, std::move(refresh),
                     Qt::QueuedConnection);
}

// Spacing counts only when there is a symbol. A text advance of 80.3 with a symbol of 18, spacing
// 6 and side padding 14 gives 132.3, rounded up to 133 so that the text is not clipped.
QSize textButtonSize(const QString& text, double fontSize, QFont::Weight weight, double sidePadding,
                     double symbolSide = 0, double spacing = 0) {
    const double width = QFontMetricsF(systemFont(fontSize, weight)).horizontalAdvance(text) + symbolSide +
                         (symbolSide > 0 ? spacing : 0) + 2 * sidePadding;
    return {int(std::ceil(width)), int(T::toolbarHeight)};
}

} // namespace

ScrollingCaptureHoverButton::ScrollingCaptureHoverButton(double cornerRadius, ColorScheme scheme,
                                                         QWidget* parent)
    : QAbstractButton(parent), m_cornerRadius(cornerRadius), m_scheme(scheme) {
    setAttribute(Qt::WA_Hover);
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

void ScrollingCaptureHoverButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (showsHoverBackground()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
        p.fillPath(path, T::hoverBackground(m_scheme));
    }
    // The label is painted after the hover background, so it lies on top, and an opacity set
    // inside drawLabel does not affect that background.
    if (drawLabel)
        drawLabel(p, QRectF(rect()));
}

void ScrollingCaptureHoverButton::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ScrollingCaptureHoverButton::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

ScrollingCaptureChromeView::ScrollingCaptureChromeView(ColorScheme scheme, QWidget* parent)
    : QWidget(parent), m_scheme(scheme) {
    quorPanelChrome(this, T::panelCornerRadius, scheme);
}

// ---- Start bar ----

ScrollingCaptureStartButton::ScrollingCaptureStartButton(const std::function<void()>& action,
                                                         ColorScheme scheme)
    : ScrollingCaptureChromeView(scheme) {
    const QString title = L10n::Zizadirevo::startScrollshot();
    m_button = new ScrollingCaptureHoverButton(T::panelCornerRadius, scheme, this);
    m_button->setAccessibleName(title);
    // The font size, weight and padding here must agree with what drawLabel uses below, or the
    // title no longer fits the button.
    m_button->labelSize = textButtonSize(title, 14, QFont::Medium, 16);
    // Title and scheme are captured by value because the function runs on later paints, long after
    // the constructor has returned.
    m_button->drawLabel = [title, scheme](QPainter& p, const QRectF& r) {
        p.setFont(systemFont(14, QFont::Medium));
        p.setPen(T::icon(scheme));
        p.drawText(r, Qt::AlignCenter, title);
    };
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    QObject::connect(m_button, &QAbstractButton::clicked, this, [action] {
        if (action)
            action();
    });
}

// ScrollingCaptureChromePanel takes its chrome size from this hint, so labelSize decides how large
// the window is.
QSize ScrollingCaptureStartButton::sizeHint() const {
    return m_button->labelSize;
}

ScrollingCaptureHelpButton::ScrollingCaptureHelpButton(ScrollingCaptureSessionModel& model,
                                                       ColorScheme scheme)
    : ScrollingCaptureChromeView(scheme), m_model(&model) {
    const QString title = L10n::Zizadirevo::needHelp();
    const double side = SymbolImage::sideForFontSize(15);
    m_button = new ScrollingCaptureHoverButton(T::panelCornerRadius, scheme, this);
    m_button->setAccessibleName(title);
    m_button->labelSize = textButtonSize(title, 14, QFont::Normal, 14, side, 6);
    // The lambdas hold a QPointer, which turns null when the model is destroyed; a later paint
    // then falls back to the plain icon colour and a click does nothing.
    QPointer<ScrollingCaptureSessionModel> weak(&model);
    m_button->drawLabel = [title, scheme, side, weak](QPainter& p, const QRectF& r) {
        const QColor colour = weak && weak->isHelpVisible() ? T::selectedIcon(scheme) : T::icon(scheme);
        // The 14 and 6 repeat the side padding and spacing passed to textButtonSize above: the
        // symbol starts 14 from the left and the title 14 + side + 6.
        const QRectF content = r.adjusted(14, 0, -14, 0);
        SymbolImage::paint(p, QRectF(content.left(), r.center().y() - side / 2, side, side),
                           u"questionmark.circle", colour);
        p.setFont(systemFont(14));
        p.setPen(colour);
        p.drawText(content.adjusted(side + 6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, title);
    };
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    // The click only writes to the model; repainting with the new colour is left to the
    // followModel connection below.
    QObject::connect(m_button, &QAbstractButton::clicked, this, [weak] {
        if (weak)
            weak->setHelpVisible(!weak->isHelpVisible());
    });
    followModel(model, this, [this] { m_button->update(); });
}

QSize ScrollingCaptureHelpButton::sizeHint() const {
    return m_button->labelSize;
}

ScrollingCaptureHelpCard::ScrollingCaptureHelpCard(ColorScheme scheme)
    : ScrollingCaptureChromeView(scheme), m_tips{L10n::Zizadirevo::helpSelectArea(),
                                                 L10n::Zizadirevo::helpScrollSteadily(),
                                                 L10n::Zizadirevo::helpAfterDone()} {}

namespace {

constexpr int cardPadding = 16;

QString tipNumber(int position) {
    return QString::number(position) + u'.';
}

// The column is measured for one digit and a full stop, plus 1 of slack. A list of ten or more
// tips would need a wider one.
double numberWidth() {
    QFont f = systemFont(12, QFont::Medium);
    return QFontMetricsF(f).horizontalAdvance(QStringLiteral("0.")) + 1;
}

} // namespace

// Adds up the same steps that paintEvent walks through. With a title 17 high and three tips
// wrapped to 30 each, the height is 16 + 17 + 3 * (10 + 30) + 16 = 169. The 10000 is just a box
// tall enough not to limit the wrapped text.
QSize ScrollingCaptureHelpCard::sizeHint() const {
    const double inner = width - 2 * cardPadding;
    double height = cardPadding + QFontMetricsF(systemFont(14, QFont::DemiBold)).height();
    const QFontMetricsF tip(systemFont(12));
    const double tipWidth = inner - numberWidth() - 8;
    for (const QString& t : m_tips)
        height += 10 + tip.boundingRect(QRectF(0, 0, tipWidth, 10000), Qt::TextWordWrap, t).height();
    return {width, int(std::ceil(height + cardPadding))};
}

void ScrollingCaptureHelpCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double inner = width - 2 * cardPadding;
    double y = cardPadding;
    const QFont titleFont = systemFont(14, QFont::DemiBold);
    p.setFont(titleFont);
    p.setPen(T::icon(m_scheme));
    const double titleHeight = QFontMetricsF(titleFont).height();
    p.drawText(QRectF(cardPadding, y, inner, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
               L10n::Zizadirevo::helpTitle());
    y += titleHeight;
    QFont numberFont = systemFont(12, QFont::Medium);
    const QFont tipFont = systemFont(12);
    const double numberColumn = numberWidth();
    const double tipWidth = inner - numberColumn - 8;
    for (size_t i = 0; i < m_tips.size(); ++i) {
        y += 10;
        // Each tip is measured again with the width used in sizeHint, because its wrapped height
        // decides where the next one starts.
        const QRectF tipRect =
            QFontMetricsF(tipFont).boundingRect(QRectF(0, 0, tipWidth, 10000), Qt::TextWordWrap, m_tips[i]);
        p.setFont(numberFont);
        p.setPen(T::brandBlue);
        // The number gets a box one tip line high, so it stands beside the first line of a wrapped
        // tip and not at its middle.
        p.drawText(QRectF(cardPadding, y, numberColumn, QFontMetricsF(tipFont).height()),
                   Qt::AlignLeft | Qt::AlignVCenter, tipNumber(int(i) + 1));
        p.setFont(tipFont);
        p.setPen(T::secondaryText(m_scheme));
        p.drawText(QRectF(cardPadding + numberColumn + 8, y, tipWidth, tipRect.height()),
                   Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_tips[i]);
        y += tipRect.height();
    }
}

// ---- Pill, result bar, message ----

ScrollingCaptureAutoscrollPill::ScrollingCaptureAutoscrollPill(ScrollingCaptureSessionModel& model,
                                                               const std::function<void()>& onToggle,
                                                               ColorScheme scheme)
    : ScrollingCaptureChromeView(scheme), m_model(&model) {
    m_button = new ScrollingCaptureHoverButton(T::panelCornerRadius, scheme, this);
    const double side = SymbolImage::sideForFontSize(15);
    QPointer<ScrollingCaptureSessionModel> weak(&model);
    // State is read from the model at paint time, so a plain update() is enough to change symbol,
    // colour and text. The button's width is another matter, which refresh() handles.
    m_button->drawLabel = [scheme, side, weak](QPainter& p, const QRectF& r) {
        const bool running = weak && weak->isAutoScrolling();
        // Dims everything drawn after it in this label. The painter belongs to a single paint
        // event, so the opacity needs no resetting.
        p.setOpacity(weak && weak->canToggleAutoScroll() ? 1.0 : 0.55);
        const QRectF content = r.adjusted(12, 0, -12, 0);
        SymbolImage::paint(p, QRectF(content.left(), r.center().y() - side / 2, side, side),
                           running ? u"stop.circle.fill" : u"arrow.down.circle.fill",
                           running ? T::danger : T::icon(scheme));
        p.setFont(systemFont(14));
        p.setPen(T::icon(scheme));
        p.drawText(content.adjusted(side + 6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   running ? L10n::Zizadirevo::stopScrolling() : L10n::Zizadirevo::autoscroll());
    };
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    QObject::connect(m_button, &QAbstractButton::clicked, this, [onToggle] {
        if (onToggle)
            onToggle();
    });
    followModel(model, this, [this] { refresh(); });
    // The connection reports later changes only; this direct call gives the button its first size,
    // name and enabled state, without which sizeHint would have no measured label to return.
    refresh();
}

// The two labels differ in width, so a change of state also changes the natural size.
// updateGeometry() passes that on to the enclosing layout, and the resulting LayoutRequest lets
// ScrollingCaptureChromePanel call onChromeSizeChange.
void ScrollingCaptureAutoscrollPill::refresh() {
    const bool running = m_model && m_model->isAutoScrolling();
    const QString label = running ? L10n::Zizadirevo::stopScrolling() : L10n::Zizadirevo::autoscroll();
    QSize size = textButtonSize(label, 14, QFont::Normal, 12, SymbolImage::sideForFontSize(15), 6);
    // Replaces the toolbar height that textButtonSize filled in; the pill has its own.
    size.setHeight(34);
    m_button->labelSize = size;
    m_button->setAccessibleName(label);
    m_button->setEnabled(m_model && m_model->canToggleAutoScroll());
    updateGeometry();
    update();
    m_button->update();
}

QSize ScrollingCaptureAutoscrollPill::sizeHint() const {
    return m_button->labelSize;
}

// Serves as accessible name and as tooltip, where its advance also sets the tooltip's width. The
// switch has no default, so an item added to the enum needs a case here and in symbol(), or it
// gets an empty string.
QString ScrollingCaptureResultBar::title(Item item) {
    switch (item) {
    case Item::edit:
        return L10n::Zizadirevo::edit();
    case Item::download:
        return L10n::Zizadirevo::download();
    case Item::close:
        return L10n::Zizadirevo::close();
    case Item::complete:
        return L10n::Zizadirevo::copyToClipboard();
    }
    return {};
}

QString ScrollingCaptureResultBar::symbol(Item item) {
    switch (item) {
    case Item::edit:
        return QStringLiteral("pencil.line");
    case Item::download:
        return QStringLiteral("arrow.down.to.line");
    case Item::close:
        return QStringLiteral("xmark");
    case Item::complete:
        return QStringLiteral("checkmark");
    }
    return {};
}

namespace {
constexpr int barPadding = 4;
constexpr int barSpacing = 4;
constexpr int bandSpacing = 6;
// The 4 buttons and 3 gaps are written out, so a change to the number of items has to be made here
// too. With a button side of 32 this would be 8 + 128 + 12 = 148.
int barWidth() {
    return 2 * barPadding + 4 * int(T::buttonSize) + 3 * barSpacing;
}
} // namespace

ScrollingCaptureResultBar::ScrollingCaptureResultBar(ScrollingCaptureSessionModel& model, Actions actions,
                                                     ColorScheme scheme)
    : m_model(&model), m_actions(std::move(actions)), m_scheme(scheme) {
    QPointer<ScrollingCaptureSessionModel> weak(&model);
    // An item's integer value is both its slot in the bar and its index in m_buttons, so the enum
    // values must run from 0 without gaps, in the order shown on screen.
    for (Item item : allItems) {
        auto* button = new ScrollingCaptureHoverButton(T::buttonCornerRadius, scheme, this);
        button->labelSize = QSize(int(T::buttonSize), int(T::buttonSize));
        button->setAccessibleName(title(item));
        const QString name = symbol(item);
        button->drawLabel = [name, scheme, weak](QPainter& p, const QRectF& r) {
            const bool enabled = weak && weak->canFinishCapture();
            const double side = T::iconSize;
            SymbolImage::paint(p, QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side),
                               name, enabled ? T::icon(scheme) : T::iconDisabled(scheme));
        };
        const int index = int(item);
        button->setGeometry(barPadding + index * (int(T::buttonSize) + barSpacing),
                            tooltipBandHeight + bandSpacing +
                                (int(T::toolbarHeight) - int(T::buttonSize)) / 2,
                            int(T::buttonSize), int(T::buttonSize));
        // Lets the bar see its buttons' Enter and Leave events, from which eventFilter picks the
        // tooltip.
        button->installEventFilter(this);
        QObject::connect(button, &QAbstractButton::clicked, this, [this, item] {
            // Takes the tooltip away before the action runs.
            setHovered(std::nullopt);
            const auto& a = m_actions;
            const std::function<void()>& callback = item == Item::edit       ? a.onEdit
                                                    : item == Item::download ? a.onDownload
                                                    : item == Item::close    ? a.onClose
                                                                             : a.onComplete;
            if (callback) {
                // Running a copy keeps the function object alive even if the action destroys the
                // bar or replaces its actions. The lambda touches no member after the call.
                auto copy = callback;
                copy();
            }
        });
        m_buttons[size_t(index)] = button;
    }
    followModel(model, this, [this] { refresh(); });
    // Has to follow the loop, since it positions all the buttons, which must exist by then.
    setTooltipBandBelow(false);
    refresh();
}

// Swaps the bar and the tooltip band within the same overall size. The flag is set first because
// barRect() depends on it, and the buttons are moved by hand as no layout manages them.
void ScrollingCaptureResultBar::setTooltipBandBelow(bool below) {
    m_bandBelow = below;
    const QRect bar = barRect();
    for (Item item : allItems)
        button(item)->setGeometry(bar.x() + barPadding + int(item) * (int(T::buttonSize) + barSpacing),
                                  bar.y() + (bar.height() - int(T::buttonSize)) / 2, int(T::buttonSize),
                                  int(T::buttonSize));
    update();
    if (onShapeChange)
        onShapeChange();
}

// An unchanged item returns early and so causes neither a repaint nor a shape change. The new
// value is stored before onShapeChange runs, because visibleShape() reads it.
void ScrollingCaptureResultBar::setHovered(std::optional<Item> item) {
    if (item == m_hovered)
        return;
    m_hovered = item;
    update();
    if (onShapeChange)
        onShapeChange();
}

// Centres the tooltip on its button, against the side of the band that faces the bar. With a
// button side of 32, item 1 has its centre at 4 + 36 + 16 = 56; a title 40 wide gives a tooltip 56
// wide, starting at x 28. The + 1 is there because QRect::bottom() is the last row inside the
// rectangle.
QRectF ScrollingCaptureResultBar::tooltipRect(Item item) const {
    const QFontMetricsF metrics(systemFont(12));
    const double w = std::ceil(metrics.horizontalAdvance(title(item))) + 16;
    const double h = std::ceil(metrics.height()) + 10;
    const double centre = barPadding + int(item) * (T::buttonSize + barSpacing) + T::buttonSize / 2;
    const QRect band = bandRect();
    return {centre - w / 2, m_bandBelow ? double(band.top()) : double(band.bottom() + 1 - h), w, h};
}

// The bar plus the tooltip, if one is showing, in this widget's coordinates, as chromeShape of
// ScrollingCaptureChromePanel expects. The rest of the band is left out, being transparent.
QRegion ScrollingCaptureResultBar::visibleShape() const {
    QPainterPath path;
    path.addRoundedRect(QRectF(barRect()), T::panelCornerRadius, T::panelCornerRadius);
    if (m_hovered)
        path.addRoundedRect(tooltipRect(*m_hovered), 4, 4);
    return QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
}

QRect ScrollingCaptureResultBar::bandRect() const {
    return {0, m_bandBelow ? int(T::toolbarHeight) + bandSpacing : 0, barWidth(), tooltipBandHeight};
}

void ScrollingCaptureResultBar::refresh() {
    const bool canFinish = m_model && m_model->canFinishCapture();
    const bool locked = m_model && m_model->isInteractionLocked();
    // Close depends on the interaction lock alone and stays usable when there is nothing to
    // finish. Without a model it is enabled while the other items are disabled.
    for (Item item : allItems)
        button(item)->setEnabled(item == Item::close ? !locked : canFinish);
    // The icon colour comes from the model at paint time, so the buttons are repainted even where
    // their enabled state did not change.
    for (auto* b : m_buttons)
        b->update();
}

bool ScrollingCaptureResultBar::eventFilter(QObject* watched, QEvent* event) {
    for (Item item : allItems) {
        if (watched != button(item))
            continue;
        if (event->type() == QEvent::Enter)
            setHovered(item);
        else if (event->type() == QEvent::Leave && m_hovered == item)
            setHovered(std::nullopt); // moving straight onto the next button has named that one
    }
    // The event is passed on, not consumed, so the buttons still get their own Enter and Leave for
    // the hover background.
    return QWidget::eventFilter(watched, event);
}

// The band is counted whether or not a tooltip is showing, so hovering never changes the size and
// the panel need not be laid out again.
QSize ScrollingCaptureResultBar::sizeHint() const {
    // The tooltip of the widest title may reach past the bar.
    return {barWidth(), tooltipBandHeight + bandSpacing + int(T::toolbarHeight)};
}

QRect ScrollingCaptureResultBar::barRect() const {
    return {0, m_bandBelow ? 0 : tooltipBandHeight + bandSpacing, barWidth(), int(T::toolbarHeight)};
}

void ScrollingCaptureResultBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect bar = barRect();
    QPainterPath path;
    // The half-pixel inset puts the one-pixel outline on pixel centres, inside the bar's edge.
    path.addRoundedRect(QRectF(bar).adjusted(0.5, 0.5, -0.5, -0.5), T::panelCornerRadius,
                        T::panelCornerRadius);
    p.fillPath(path, m_scheme == ColorScheme::dark ? QColor(40, 42, 48) : QColor(Qt::white));
    p.setPen(m_scheme == ColorScheme::dark ? QColor(255, 255, 255, 30) : QColor(31, 35, 41, 30));
    p.drawPath(path);
    // With nothing hovered the band stays unpainted.
    if (!m_hovered)
        return;
    const QString text = title(*m_hovered);
    const QFont font = systemFont(12);
    const QRectF tip = tooltipRect(*m_hovered);
    QPainterPath tipPath;
    tipPath.addRoundedRect(tip, 4, 4);
    p.fillPath(tipPath, T::tooltipBackground);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(tip, Qt::AlignCenter, text);
}

ScrollingCaptureMessageBubble::ScrollingCaptureMessageBubble(ScrollingCaptureSessionModel& model)
    : m_model(&model) {
    // A new message can change the bubble's size as well as its text, so the layout is told before
    // the repaint.
    followModel(model, this, [this] {
        updateGeometry();
        update();
    });
}

QString ScrollingCaptureMessageBubble::text() const {
    if (!m_model || !m_model->message())
        return {};
    // The leading :: reaches the free function that words a message; without it the name would
    // resolve to this method.
    return ::text(*m_model->message());
}

// The 2 of slack keeps a one-line text from wrapping through rounding: an advance of 100.4 becomes
// 103. Longer texts stop at maxTextWidth and wrap.
double ScrollingCaptureMessageBubble::textWidth() const {
    const double oneLine = std::ceil(QFontMetricsF(systemFont(fontSize)).horizontalAdvance(text())) + 2;
    return std::min(oneLine, maxTextWidth);
}

// The 24 and 14 are the two sides of the 12 and 7 insets in paintEvent. A text width of 103 and a
// line height of 15 give 127 by 29. With no message, the height of one line is still kept.
QSize ScrollingCaptureMessageBubble::sizeHint() const {
    const double w = textWidth();
    const QRectF r = QFontMetricsF(systemFont(fontSize))
                         .boundingRect(QRectF(0, 0, w, 10000), Qt::TextWordWrap | Qt::AlignHCenter, text());
    return {int(std::ceil(w + 24)),
            int(std::ceil(std::max(r.height(), QFontMetricsF(systemFont(fontSize)).height()) + 14))};
}

void ScrollingCaptureMessageBubble::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), T::buttonCornerRadius, T::buttonCornerRadius);
    p.fillPath(path, T::tooltipBackground);
    p.setFont(systemFont(fontSize));
    p.setPen(Qt::white);
    // Uses the wrap flag and inner width that sizeHint measured with, so lines break at the same
    // places.
    p.drawText(QRectF(rect()).adjusted(12, 7, -12, -7),
               Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignVCenter, text());
}

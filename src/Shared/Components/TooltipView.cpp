/*
 * Shows a short text in an arrowed bubble while the pointer rests on a widget. hint() gives the
 * hover target a HintModifier, which filters the target's events and turns enter and leave into
 * setHovering(). That creates the popover on the first hover, then on each opening refreshes its
 * text, places it and shows it. placeAt() measures the content, picks the side and arrow position,
 * then sets geometry and mask; painting draws the same bubblePath(), so the stored side and arrow
 * position must be current before the path is built.
 */
#include "Shared/Components/TooltipView.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Styles/DesignTokens.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <cmath>

QString systemImage(HintIconStyle style) {
    switch (style) {
    case HintIconStyle::info:
        break;
    }
    return QStringLiteral("info.circle");
}

namespace {

// Measuring and painting both take this font, so the text fits the size computed for it.
QFont hintFont() {
    return Typography::systemFont(HintPopoverContent::kFontSize);
}

// Shared by sizeHint() and paintEvent(): with different flags the painted lines could wrap
// differently from the measured ones.
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

} // namespace

HintPopoverContent::HintPopoverContent(const QString& text, QWidget* parent) : QWidget(parent), m_text(text) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The popover has no layout to react to updateGeometry(), so whoever changes the text must call
// placeAt() afterwards to resize the bubble.
void HintPopoverContent::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

QSize HintPopoverContent::sizeHint() const {
    if (m_text.isEmpty())
        return {2 * kHorizontalPadding, 2 * kVerticalPadding};
    const QFontMetrics fm(hintFont());
    const int limit = kMaxWidth - 2 * kHorizontalPadding;
    // The height is only ample room for wrapping. A 300 pixel text wraps within 240; if its two
    // lines measure 28 together, the hint is at most 260 wide and 40 high.
    const QRect bounds = fm.boundingRect(QRect(0, 0, limit, 100000), kTextFlags, m_text);
    // A single word wider than the limit cannot wrap, so the width is capped here.
    return {std::min(bounds.width(), limit) + 2 * kHorizontalPadding, bounds.height() + 2 * kVerticalPadding};
}

QRect HintPopoverContent::textRect() const {
    return rect().adjusted(kHorizontalPadding, kVerticalPadding, -kHorizontalPadding, -kVerticalPadding);
}

void HintPopoverContent::paintEvent(QPaintEvent*) {
    if (m_text.isEmpty())
        return;
    QPainter p(this);
    p.setFont(hintFont());
    p.setPen(PlatformColors::primary(palette()));
    p.drawText(textRect(), kTextFlags, m_text);
}

// The anchor is the parent, so the popover dies with it, while the flags still make it a window of
// its own. It takes neither activation nor focus, so typing stays where it was.
HintPopover::HintPopover(const QString& text, QWidget* anchor)
    : QWidget(anchor, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_content(new HintPopoverContent(text, this)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
}

QPainterPath HintPopover::bubblePath() const {
    const double arrowTop = m_opensBelow ? 0 : height() - kArrowHeight;
    const QRectF bubble = m_opensBelow ? QRectF(0, kArrowHeight, width(), height() - kArrowHeight)
                                       : QRectF(0, 0, width(), height() - kArrowHeight);
    QPainterPath path;
    path.addRoundedRect(bubble, kCornerRadius, kCornerRadius);
    QPainterPath arrow;
    const double half = kArrowWidth / 2.0;
    if (m_opensBelow) {
        // The arrow's base reaches half a pixel into the bubble, so that union leaves one outline
        // without a seam between them.
        arrow.moveTo(m_arrowX - half, kArrowHeight + 0.5);
        arrow.lineTo(m_arrowX, arrowTop);
        arrow.lineTo(m_arrowX + half, kArrowHeight + 0.5);
    } else {
        arrow.moveTo(m_arrowX - half, arrowTop - 0.5);
        arrow.lineTo(m_arrowX, height());
        arrow.lineTo(m_arrowX + half, arrowTop - 0.5);
    }
    arrow.closeSubpath();
    return path.united(arrow);
}

void HintPopover::placeAt(QWidget* anchor) {
    const QSize contentSize = m_content->sizeHint();
    const QSize total(contentSize.width(), contentSize.height() + kArrowHeight);
    const QPoint topLeftOfAnchor = anchor->mapToGlobal(QPoint(0, 0));
    const QPoint below(topLeftOfAnchor.x() + anchor->width() / 2, topLeftOfAnchor.y() + anchor->height());
    QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 20, 1 << 20);

    // Below is preferred, and also kept when there is no room above either. The 1 is added because
    // QRect::bottom() is the last row inside. On a screen 1080 high, an anchor ending at 1050 with
    // a 48 high popover needs 1098, so it opens above if the anchor's top is at least 48.
    m_opensBelow =
        below.y() + total.height() <= area.bottom() + 1 || topLeftOfAnchor.y() - total.height() < area.top();
    const int tipY = m_opensBelow ? below.y() : topLeftOfAnchor.y();
    int x = below.x() - total.width() / 2;
    // The inner max keeps the bounds in order when the popover is wider than the screen, as
    // std::clamp requires.
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - total.width()));
    const int y = m_opensBelow ? tipY : tipY - total.height();

    // Keeps the arrow clear of the rounded corners: 8 + 16 / 2 = 16 from either side. With the
    // anchor's middle at 5 and the popover pushed to x = 0, the arrow stands at 16, not 5.
    const double minArrow = kCornerRadius + kArrowWidth / 2.0;
    m_arrowX = std::clamp<double>(below.x() - x, minArrow, std::max(minArrow, total.width() - minArrow));
    m_content->setGeometry(0, m_opensBelow ? kArrowHeight : 0, contentSize.width(), contentSize.height());
    setGeometry(x, y, total.width(), total.height());
    // Needed besides the one in resizeEvent(): the side or the arrow may change while the size
    // stays the same, and then no resize event comes.
    setMask(QRegion(bubblePath().toFillPolygon().toPolygon()));
    update();
}

void HintPopover::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    setMask(QRegion(bubblePath().toFillPolygon().toPolygon()));
}

void HintPopover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Without a compositor the window is cut to its mask, so the corners are filled first and the
    // smooth outline is drawn over them.
    // The bubble takes the content background, lighter than windows in light palettes and darker
    // in dark ones, so that it stands apart from the window under it.
    const QColor bubble = palette().color(QPalette::Base);
    p.fillRect(rect(), bubble);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = bubblePath();
    p.fillPath(path, bubble);
    p.setPen(QPen(withOpacity(PlatformColors::primary(palette()), 0.18), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

HintModifier::HintModifier(QWidget* hoverTarget, const QString& text, HintVariant variant)
    : QObject(hoverTarget), m_target(hoverTarget), m_text(text), m_variant(variant) {
    hoverTarget->installEventFilter(this);
}

// The popover is a child of the target, not of this object, so it is deleted here. If the target
// has already destroyed it, the QPointer is null and the delete does nothing. qApp is null once
// the application object is gone.
HintModifier::~HintModifier() {
    if (qApp)
        qApp->removeEventFilter(this);
    delete m_popover.data();
}

void HintModifier::setText(const QString& text) {
    m_text = text;
    // Closing only hides the popover, so after the first hover it exists here even when not
    // visible.
    if (m_popover) {
        m_popover->content()->setText(text);
        if (m_target)
            m_popover->placeAt(m_target);
    }
}

void HintModifier::setHovering(bool hovering) {
    // Repeated calls stop here, so the application filter and the signal follow real changes only.
    if (hovering == m_isHovering)
        return;
    m_isHovering = hovering;
    if (hovering && m_target) {
        if (!m_popover)
            m_popover = new HintPopover(m_text, m_target);
        // The text goes in before placeAt(), which measures it, and the placing comes before
        // show(), so the bubble appears where it belongs.
        m_popover->content()->setText(m_text);
        m_popover->placeAt(m_target);
        m_popover->show();
        // While open, a click elsewhere or Escape closes it, as a transient popover does.
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
        if (m_popover)
            m_popover->hide();
    }
    // Emitted last, so a slot that asks isHovering() gets the new state.
    Q_EMIT hoveringChanged(hovering);
}

// Serves two installations: on the target for its whole life, and on the application while the
// hint is open. The target's events then arrive twice, and the second pass is stopped by the check
// in setHovering().
bool HintModifier::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Enter:
            setHovering(true);
            break;
        case QEvent::Leave:
        case QEvent::Hide:
            setHovering(false);
            break;
        default:
            break;
        }
        // Presses and keys on the target itself go on to the checks below, so clicking the hinted
        // control also closes its hint.
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::KeyPress)
            return false;
    }
    if (!m_isHovering)
        return false;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        setHovering(false);
    } else if (event->type() == QEvent::MouseButtonPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        const bool onPopover =
            widget && m_popover && (widget == m_popover || m_popover->isAncestorOf(widget));
        if (!onPopover)
            setHovering(false);
    }
    // Events are only watched, never consumed: the click or Escape that closes the hint still
    // reaches its receiver.
    return false;
}

HintIconView::HintIconView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setObjectName(QStringLiteral("hintIcon"));
}

QSize HintIconView::sizeHint() const {
    const int side = static_cast<int>(SymbolImage::sideForFontSize(kFontSize));
    return {side, side};
}

void HintIconView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    SymbolImage::paint(p, rect(), systemImage(HintIconStyle::info), PlatformColors::secondary(palette()));
}

QWidget* hint(QWidget* view, const QString& text, HintVariant variant) {
    if (variant == HintVariant::inline_) {
        // Not leaked: the modifier's parent is the hover target, which deletes it.
        new HintModifier(view, text, variant);
        return view;
    }
    // Has no parent yet, so it belongs to the caller until placed. Adding the view to the layout
    // makes the row its parent.
    auto* row = new QWidget;
    // The row keeps its natural width, so that the icon stays 4 points after the view.
    row->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(view, 0, Qt::AlignVCenter);
    auto* icon = new HintIconView(row);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    new HintModifier(icon, text, variant);
    return row;
}

// Looks for an inline hint first, then for the icon of a row. Searching direct children only keeps
// a hint on some nested control, such as the view inside the row, from being taken for this one.
HintModifier* hintModifier(QWidget* hinted) {
    if (!hinted)
        return nullptr;
    if (auto* direct = hinted->findChild<HintModifier*>(QString(), Qt::FindDirectChildrenOnly))
        return direct;
    if (auto* icon = hinted->findChild<HintIconView*>(QString(), Qt::FindDirectChildrenOnly))
        return icon->findChild<HintModifier*>(QString(), Qt::FindDirectChildrenOnly);
    return nullptr;
}

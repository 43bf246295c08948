/*
 * Shows one short notice at a time in a frameless, click-through panel at the top or bottom centre
 * of a screen. Showing and updating share one presenting step, which checks the message and
 * screen, computes a frame, builds the panel on first use, hands the content to the view and arms
 * the dismiss timer. The view paints everything itself from the stored presentation. Measuring and
 * painting wrap the text separately, so both must keep the same font and wrap mode. The active id
 * ties handles and timeouts to the current toast, while a counter tells a running fade-out whether
 * something newer was presented.
 */
#include "AppToastManager.h"

#include "Platform/WindowSystem/WindowSystem.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

// The view's painting takes only the two gradient colours from here and draws the symbol's shape
// itself, so a new style also needs a case in both switches of paintEvent.
AppToastStyleInfo styleInfo(AppToastStyle style) {
    switch (style) {
    case AppToastStyle::info:
        return {QStringLiteral("info.circle.fill"), QColor(0x0a, 0x84, 0xff), QColor(0x32, 0xd0, 0xf0)};
    case AppToastStyle::success:
        return {QStringLiteral("checkmark.circle.fill"), QColor(0x30, 0xd1, 0x58), QColor(0x63, 0xe6, 0xe2)};
    case AppToastStyle::warning:
        return {QStringLiteral("exclamationmark.triangle.fill"), QColor(0xff, 0x9f, 0x0a),
                QColor(0xff, 0xd6, 0x0a)};
    case AppToastStyle::error:
        return {QStringLiteral("xmark.octagon.fill"), QColor(0xff, 0x45, 0x3a), QColor(0xff, 0x37, 0x5f)};
    }
    return {};
}

// The values are positional and must stay in the field order of AppToastMetrics; measuring,
// wrapping and painting all read them from here, which keeps the three in agreement.
AppToastMetrics AppToastMetrics::of(AppToastVariant variant) {
    if (variant == AppToastVariant::regular)
        return {13, 23, 15, 19, 10, 16, 10, 14, 90, 40, 3};
    return {11, 20, 12, 16, 7, 12, 7, 10, 64, 30, 2};
}

namespace {

QFont toastFont(double pointSize) {
    QFont f = QGuiApplication::font();
    // A pixel size puts the glyphs in the same units as the paddings and widths of the metrics,
    // independent of the screen's DPI.
    f.setPixelSize(static_cast<int>(std::lround(pointSize)));
    f.setWeight(QFont::Medium);
    return f;
}

// Wraps the message to `width` and returns the bounding size of all its lines.
QSizeF layoutText(const QString& text, const QFont& font, double width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0, used = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the height and natural width are read, because it decides
        // how much text the line takes.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
        used = std::max(used, line.naturalTextWidth());
    }
    layout.endLayout();
    return {used, height};
}

} // namespace

AppToastView::AppToastView(QWidget* parent) : QWidget(parent) {
    m_spin.setInterval(16);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        // Each 16 ms tick adds 6.4 degrees, and fmod keeps the angle below 360 however long the
        // spinner runs.
        m_angle = std::fmod(m_angle + 360.0 * 16 / 900, 360.0); // one turn every 0.9 s
        update();
    });
}

void AppToastView::setPresentation(const AppToastPresentation& p, bool) {
    m_presentation = p;
    // Screen readers read the notice.
    setAccessibleName(p.message);
    // The timer runs only while a spinner is presented, so a toast with a plain icon causes no
    // periodic repaints.
    if (p.iconMode == AppToastIconMode::spinner)
        m_spin.start();
    else
        m_spin.stop();
    update();
}

namespace {

// Drawn opaque without a compositor, the capsule keeps its rounded corners as the window's shape:
// the corners are not painted black.
void shapeToView(QWidget* panel, const AppToastView* view) {
    // The mask is built from the panel's current size, so this has to run again after every resize
    // and whenever the view switches between opaque and translucent. Clearing it matters too: an
    // old mask would go on cutting a panel that has since become translucent.
    if (view->isOpaque())
        panel->setMask(WindowSystem::roundedShape(QRect(QPoint(), panel->size()), view->cornerRadius()));
    else
        panel->clearMask();
}

} // namespace

void AppToastView::paintEvent(QPaintEvent*) {
    const AppToastMetrics m = AppToastMetrics::of(m_presentation.variant);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Insetting by half a unit keeps the antialiased border inside the widget instead of clipping
    // its outer half.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, m.cornerRadius, m.cornerRadius);
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    QColor material = dark ? QColor(40, 40, 44) : QColor(246, 246, 248);
    if (!m_opaque)
        material.setAlphaF(0.92);
    p.fillPath(capsule, material);
    QColor border = dark ? Qt::white : Qt::black;
    border.setAlphaF(0.12);
    p.setPen(QPen(border, 0.5));
    p.drawPath(capsule);

    // Icon box.
    const AppToastStyleInfo info = styleInfo(m_presentation.style);
    const QRectF icon(m.horizontalPadding, (height() - m.iconFontSize) / 2, m.iconFontSize, m.iconFontSize);
    QLinearGradient gradient(icon.topLeft(), icon.bottomRight());
    gradient.setColorAt(0, info.gradientStart);
    gradient.setColorAt(1, info.gradientEnd);
    if (m_presentation.iconMode == AppToastIconMode::spinner) {
        const double d = m.spinnerDiameter;
        const QRectF ring(icon.center().x() - d / 2, icon.center().y() - d / 2, d, d);
        // The gradient starts at the same negated angle as the arc below, so the fade turns
        // together with the stroke.
        QConicalGradient conical(ring.center(), -m_angle);
        QColor faint = info.gradientStart;
        faint.setAlphaF(0.15);
        conical.setColorAt(0, info.gradientEnd);
        conical.setColorAt(0.82, faint);
        conical.setColorAt(1, info.gradientEnd);
        QPen pen(QBrush(conical), std::max(d * 0.15, 2.0), Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        // Qt counts arc angles in sixteenths of a degree, with negative spans running clockwise.
        // The span covers 82% of the circle, about 295 degrees, leaving a gap that makes the
        // rotation visible.
        p.drawArc(ring, static_cast<int>(-m_angle * 16), static_cast<int>(-0.82 * 360 * 16));
    } else {
        const double s = m.symbolFontSize * 1.25;
        const QRectF glyph(icon.center().x() - s / 2, icon.center().y() - s / 2, s, s);
        QPainterPath shape;
        switch (m_presentation.style) {
        case AppToastStyle::info:
        case AppToastStyle::success:
            shape.addEllipse(glyph);
            break;
        case AppToastStyle::warning:
            shape.moveTo(glyph.center().x(), glyph.top());
            shape.lineTo(glyph.right(), glyph.bottom());
            shape.lineTo(glyph.left(), glyph.bottom());
            shape.closeSubpath();
            break;
        case AppToastStyle::error: {
            // Cutting 0.29 of the side off each corner gives a nearly regular octagon: with a side
            // of 10 the cut is 2.9, the straight edges are 4.2 and the diagonals about 4.1.
            const double c = s * 0.29;
            shape.moveTo(glyph.left() + c, glyph.top());
            shape.lineTo(glyph.right() - c, glyph.top());
            shape.lineTo(glyph.right(), glyph.top() + c);
            shape.lineTo(glyph.right(), glyph.bottom() - c);
            shape.lineTo(glyph.right() - c, glyph.bottom());
            shape.lineTo(glyph.left() + c, glyph.bottom());
            shape.lineTo(glyph.left(), glyph.bottom() - c);
            shape.lineTo(glyph.left(), glyph.top() + c);
            shape.closeSubpath();
            break;
        }
        }
        p.fillPath(shape, gradient);
        p.setPen(QPen(Qt::white, std::max(1.5, s * 0.12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = glyph.center();
        // The marks are laid out in tenths of the glyph's side so they scale with the variant. For
        // a side of 20 the unit is 2 and the stroke is 2.4 wide; the round cap turns each
        // drawPoint into a dot of that width.
        const double u = s / 10;
        switch (m_presentation.style) {
        case AppToastStyle::info:
            p.drawLine(QPointF(c.x(), c.y() - u * 0.5), QPointF(c.x(), c.y() + u * 2.5));
            p.drawPoint(QPointF(c.x(), c.y() - u * 2.6));
            break;
        case AppToastStyle::success:
            p.drawPolyline(QPolygonF{QPointF(c.x() - u * 2.4, c.y()),
                                     QPointF(c.x() - u * 0.6, c.y() + u * 1.8),
                                     QPointF(c.x() + u * 2.6, c.y() - u * 1.8)});
            break;
        case AppToastStyle::warning:
            p.drawLine(QPointF(c.x(), c.y() - u * 1.2), QPointF(c.x(), c.y() + u * 1.6));
            p.drawPoint(QPointF(c.x(), c.y() + u * 3.4));
            break;
        case AppToastStyle::error:
            p.drawLine(c + QPointF(-u * 1.8, -u * 1.8), c + QPointF(u * 1.8, u * 1.8));
            p.drawLine(c + QPointF(u * 1.8, -u * 1.8), c + QPointF(-u * 1.8, u * 1.8));
            break;
        }
    }

    // Message, at most lineLimit lines, vertically centred.
    const double textLeft = m.horizontalPadding + m.iconFontSize + m.contentSpacing;
    const QStringList lines = messageLines(m_presentation.message, width(), m_presentation.variant);
    const QFont font = toastFont(m.textFontSize);
    const QFontMetricsF metrics(font);
    p.setFont(font);
    p.setPen(palette().color(QPalette::WindowText));
    if (dark)
        p.setPen(Qt::white);
    // drawText expects a baseline, hence the added ascent. With a height of 40, two lines of 16
    // and an ascent of 12, the block starts at 4 and the baselines fall at 16 and 32.
    double y = (height() - lines.size() * metrics.height()) / 2 + metrics.ascent();
    for (const QString& line : lines) {
        p.drawText(QPointF(textLeft, y), line);
        y += metrics.height();
    }
}

// Wraps the message again for the width the view really has and returns the lines to paint, at
// most lineLimit of them.
QStringList AppToastView::messageLines(const QString& message, double viewWidth, AppToastVariant variant) {
    const AppToastMetrics m = AppToastMetrics::of(variant);
    const double textWidth = std::max(1.0, viewWidth - m.chromeWidth());
    const QFont font = toastFont(m.textFontSize);
    QTextLayout layout(message, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    int end = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(textWidth);
        // Reaching this with the list already full means there is text left over, so the last kept
        // line is rebuilt from its own start to the end of the message and then elided. If that
        // line covered characters 20 to 40, end is 41 and its size 21, so lastStart is 20.
        if (lines.size() == m.lineLimit) {
            // A message longer than the line limit ends in an ellipsis rather than stopping mid-text.
            const int lastStart = end - lines.last().size();
            lines.last() = QFontMetricsF(font).elidedText(message.mid(lastStart).simplified(), Qt::ElideRight,
                                                          textWidth);
            break;
        }
        lines << message.mid(line.textStart(), line.textLength());
        end = line.textStart() + line.textLength();
    }
    layout.endLayout();
    // Trimming has to wait until the loop is over, since lastStart is derived from the untrimmed
    // length of the last line.
    for (QString& line : lines)
        line = line.trimmed();
    return lines;
}

AppToastManager::AppToastManager() {
    m_dismissTimer.setSingleShot(true);
}

AppToastManager::~AppToastManager() {
    // The panel has no parent widget, so it is deleted here; the view and the fade animations are
    // its children and go with it.
    delete m_panel;
}

AppToastManager& AppToastManager::shared() {
    static AppToastManager* instance = new AppToastManager;
    return *instance;
}

QSizeF AppToastManager::measuredToastSize(const QString& message, double maxWidth, AppToastVariant variant) {
    const AppToastMetrics m = AppToastMetrics::of(variant);
    const double chrome = m.chromeWidth();
    const double limit = std::max(maxWidth - chrome, 120.0);
    const QSizeF text = layoutText(message, toastFont(m.textFontSize), limit);
    // Rounding up and the 2 extra units leave the painted text at least its measured width, so it
    // does not wrap differently. With a chrome of 70 and text 100.3 wide, the toast is 173 wide
    // and 103 remain for the text; maxWidth still caps the result.
    const double width = std::min(std::max(m.minWidth, chrome + std::ceil(text.width() + 2)), maxWidth);
    const double height = std::max(m.minHeight, std::ceil(text.height()) + 2 * m.verticalPadding);
    return {width, height};
}

std::optional<QRectF> AppToastManager::frameForToast(const QString& message, AppToastPosition position,
                                                     AppToastVariant variant, const QRect& visible) {
    if (visible.isEmpty())
        return std::nullopt;
    // Leaves 16 on either side of a narrow screen: a visible width of 400 gives at most 368, while
    // one of 1920 is capped at 560.
    const double maxWidth = std::min(visible.width() - 32.0, 560.0);
    const QSizeF size = measuredToastSize(message, maxWidth, variant);
    const double x = visible.x() + visible.width() / 2.0 - size.width() / 2;
    // Qt's y grows downward: the bottom edge sits 36 points above the visible frame's bottom.
    const double y = position == AppToastPosition::bottomCenter
                         ? visible.y() + visible.height() - 36 - size.height()
                         : visible.y() + 36.0;
    return QRectF(x, y, size.width(), size.height());
}

// Prefers the screen under the cursor, then the primary one, then the first in the list; null
// means there is no screen at all, and present then refuses the toast.
static QScreen* targetScreen() {
    const QPoint cursor = QCursor::pos();
    for (QScreen* s : QGuiApplication::screens())
        if (s->geometry().contains(cursor))
            return s;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        return primary;
    const auto screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

bool AppToastManager::isShowing() const {
    return m_panel && m_panel->isVisible();
}

std::optional<AppToastHandle> AppToastManager::show(const QString& message, AppToastStyle style,
                                                    AppToastPosition position, std::optional<double> duration,
                                                    AppToastVariant variant, AppToastIconMode iconMode) {
    // The fresh id takes over as the active one only if presenting succeeds; from then on handles
    // of earlier toasts no longer match and their updates and dismissals do nothing.
    const QUuid id = QUuid::createUuid();
    if (!present(message, style, position, duration, variant, iconMode, id))
        return std::nullopt;
    return AppToastHandle{id};
}

void AppToastManager::update(const AppToastHandle& handle, const QString& message, AppToastStyle style,
                             std::optional<AppToastPosition> position, std::optional<double> duration,
                             std::optional<AppToastVariant> variant, AppToastIconMode iconMode) {
    if (handle.id != m_activePresentationId)
        return;
    // Reusing the handle's id keeps that handle valid. Without a duration the updated toast loses
    // its earlier timeout and stays until it is dismissed or replaced.
    present(message, style, position.value_or(m_activePosition), duration,
            variant.value_or(AppToastVariant::regular), iconMode, handle.id);
}

void AppToastManager::dismiss(const AppToastHandle& handle) {
    if (handle.id != m_activePresentationId)
        return;
    m_dismissTimer.stop();
    m_dismissTimer.disconnect(this);
    dismissIfNeeded(handle.id);
}

bool AppToastManager::present(const QString& message, AppToastStyle style, AppToastPosition position,
                              std::optional<double> duration, AppToastVariant variant,
                              AppToastIconMode iconMode, const QUuid& id) {
    const QString trimmed = message.trimmed();
    if (trimmed.isEmpty())
        return false;
    QScreen* screen = targetScreen();
    if (!screen)
        return false;
    // All checks come before any state is changed, so a blank message or an unusable screen leaves
    // the current toast and its timer as they were.
    const auto frame = frameForToast(trimmed, position, variant, screen->availableGeometry());
    if (!frame)
        return false;
    m_dismissTimer.stop();
    // Each timed toast connects its own timeout handler; without this disconnect the handlers of
    // earlier toasts would pile up on the shared timer.
    m_dismissTimer.disconnect(this);
    m_activePresentationId = id;
    m_activePosition = position;
    // Updates count as well: they keep the id, so only the counter shows a running fade-out that
    // the content has been renewed.
    ++m_presentationCounter;

    if (!m_panel) {
        auto* panel = new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                               Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput |
                                               Qt::X11BypassWindowManagerHint);
        panel->setAttribute(Qt::WA_ShowWithoutActivating);
        panel->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new AppToastView(panel);
        m_view = view;
        layout->addWidget(view);
        // Before the panel is first shown, which makes its native window.
        WindowSystem::makeTranslucent(panel, [panel, view](bool composited) {
            view->setOpaqueBackground(!composited);
            shapeToView(panel, view);
            view->update();
        });
        m_panel = panel;
    }
    const bool wasVisible = m_panel->isVisible();
    // The geometry is set before the shape is applied below, because the mask is cut to the
    // panel's size.
    m_panel->setGeometry(frame->toAlignedRect());
    m_view->setPresentation({trimmed, style, variant, iconMode}, wasVisible);
    shapeToView(m_panel, m_view);
    if (!wasVisible) {
        // A hidden panel starts fully transparent so it does not flash before the fade-in.
        m_panel->setWindowOpacity(0);
        m_panel->show();
    }
    m_panel->raise();
    // With no start value the animation begins at the present opacity, so a toast caught halfway
    // through fading out brightens from there.
    auto* fadeIn = new QPropertyAnimation(m_panel, "windowOpacity", m_panel);
    fadeIn->setDuration(160);
    fadeIn->setEndValue(1.0);
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);

    if (duration) {
        // Timed toasts last at least 0.8 seconds: 0.5 becomes 800 ms, while 2.5 gives 2500 ms.
        const double seconds = std::max(*duration, 0.8);
        m_dismissTimer.setInterval(static_cast<int>(seconds * 1000));
        connect(&m_dismissTimer, &QTimer::timeout, this, [this, id] { dismissIfNeeded(id); });
        m_dismissTimer.start();
    }
    return true;
}

// Reached from the timer and from dismiss; an id that is no longer active is ignored, so a late
// request cannot hide a newer toast.
void AppToastManager::dismissIfNeeded(const QUuid& id) {
    if (id != m_activePresentationId || !m_panel)
        return;
    // The fade-out remembers the counter from its start and hides the panel only if it is
    // unchanged 160 ms later.
    const quint64 counter = m_presentationCounter;
    auto* fadeOut = new QPropertyAnimation(m_panel, "windowOpacity", m_panel);
    fadeOut->setDuration(160);
    fadeOut->setEndValue(0.0);
    connect(fadeOut, &QPropertyAnimation::finished, this, [this, counter] {
        // A toast shown during the fade stays.
        if (counter == m_presentationCounter && m_panel)
            m_panel->hide();
    });
    fadeOut->start(QAbstractAnimation::DeleteWhenStopped);
}

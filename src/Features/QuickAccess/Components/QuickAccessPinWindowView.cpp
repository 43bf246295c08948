/*
 * Draws a pinned image in a rounded frame and lays its buttons and drag handle over it. Control
 * runs in a circle through the state object: a click changes the state, its changed signal leads
 * to refresh, and refresh copies the new values into the controls, places them and picks the
 * image's opacity. That opacity reaches the screen through a short fade, which writes the
 * m_displayedImageOpacity that paintEvent reads. The callbacks tell the owner what the view cannot
 * do itself, such as closing or resizing the window.
 */
#include "QuickAccessPinWindowView.h"

#include "Features/QuickAccess/Models/QuickAccessPinWindowState.h"
#include "Platform/Symbols/SymbolImage.h"
#include "QuickAccessImageBlur.h"
#include "QuickAccessPinDragHandleView.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Localization/Texts/PreferencesQuickAccess.h"
#include "Shared/Localization/Texts/QuickAccess.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVariantAnimation>

namespace {

// A round button of the pin chrome: a symbol on the window colour.
class PinChromeButton : public QAbstractButton {
public:
    // Takes no focus, so a click leaves the keyboard where it was. isOverInteractiveControl looks
    // up the pinDragExclusion property by name, so the name must stay the same in both buttons and
    // there.
    explicit PinChromeButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(QuickAccessPinWindowView::chromeButtonSide, QuickAccessPinWindowView::chromeButtonSide);
        setFocusPolicy(Qt::NoFocus);
        setProperty("pinDragExclusion", true);
    }
    QString symbol;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on the outline, so half of the ring falls outside this rectangle. The
        // inset keeps it from being cut at the widget's edge: a side of 28 gives a disc of 26.
        const QRectF bounds = QRectF(rect()).adjusted(1, 1, -1, -1);
        QColor fill = palette().color(QPalette::Window);
        fill.setAlphaF(0.84f);
        QColor ring = palette().color(QPalette::WindowText);
        ring.setAlphaF(0.10f);
        p.setPen(QPen(ring, 1));
        p.setBrush(fill);
        p.drawEllipse(bounds);
        const double side = SymbolImage::sideForFontSize(12);
        SymbolImage::paint(p, QRectF(bounds.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                           symbol, palette().color(QPalette::WindowText));
    }
};

// The capsule that shows the zoom percent.
class PinZoomButton : public QAbstractButton {
public:
    explicit PinZoomButton(QWidget* parent) : QAbstractButton(parent) {
        setFocusPolicy(Qt::NoFocus);
        // With this attribute Qt repaints the button as the pointer enters and leaves. paintEvent
        // needs that, since it asks underMouse() only when it runs.
        setAttribute(Qt::WA_Hover);
        setProperty("pinDragExclusion", true);
    }
    bool pickerOpen = false;
    // Hides QWidget::font(), so sizeHint and paintEvent measure and draw with the same face and
    // the text fits its capsule.
    static QFont font() {
        QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        f.setPixelSize(12);
        f.setWeight(QFont::DemiBold);
        return f;
    }
    QSize sizeHint() const override {
        // Ten units of air on each side of the text. The width follows the number of digits, so
        // the button has to be placed again after its text changes.
        return {QFontMetrics(font()).horizontalAdvance(text()) + 20,
                QuickAccessPinWindowView::chromeButtonSide};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool strong = underMouse() || pickerOpen;
        p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.18f), 1));
        p.setBrush(QColor::fromRgbF(0, 0, 0, strong ? 0.64f : 0.54f));
        p.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
        p.setFont(font());
        p.setPen(Qt::white);
        p.drawText(bounds, Qt::AlignCenter, text());
    }
};

} // namespace

// The state is not owned: it is held through a QPointer and checked before use, because it may be
// destroyed first. Each callback may be empty.
QuickAccessPinWindowView::QuickAccessPinWindowView(QuickAccessPinWindowState& state,
                                                   std::function<void()> onClose,
                                                   std::function<void(QSizeF)> onZoomSizeChange,
                                                   std::function<void()> onLockChanged, QWidget* parent)
    : QWidget(parent), m_state(&state), m_onClose(std::move(onClose)),
      m_onZoomSizeChange(std::move(onZoomSizeChange)), m_onLockChanged(std::move(onLockChanged)),
      m_close(new PinChromeButton(this)), m_zoom(new PinZoomButton(this)), m_lock(new PinChromeButton(this)),
      m_dragHandle(new QuickAccessPinDragHandleView(state.url(), state.image(), state.thumbnail(), this)),
      m_imageFade(new QVariantAnimation(this)) {
    m_imageFade->setDuration(140);
    m_imageFade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_imageFade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_displayedImageOpacity = value.toDouble();
        update();
    });
    // The last step lands on the target itself, not a rounding short of it.
    connect(m_imageFade, &QVariantAnimation::finished, this, [this] {
        m_displayedImageOpacity = m_imageFade->endValue().toDouble();
        update();
    });
    static_cast<PinChromeButton*>(m_close)->symbol = QStringLiteral("xmark");
    m_close->setToolTip(L10n::PreferencesQuickAccess::unpinAction());
    m_zoom->setToolTip(L10n::QuickAccess::zoomPinnedWindow());
    m_dragHandle->setFixedSize(dragHandleSize);
    m_dragHandle->setToolTip(L10n::AnnotateUI::dragToAppHelp());
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    // The menu deletes itself on closing and m_zoomPicker is a QPointer, so it reads null again
    // afterwards and a later click builds a new menu.
    connect(m_zoom, &QAbstractButton::clicked, this, [this] {
        if (m_zoomPicker)
            m_zoomPicker->close();
        else
            showZoomPicker();
    });
    connect(m_lock, &QAbstractButton::clicked, this, [this] {
        if (!m_state)
            return;
        // The state changes before the callback runs, so a callback that asks isLocked gets the
        // new value.
        m_state->setLocked(!m_state->isLocked());
        if (m_onLockChanged)
            m_onLockChanged();
    });
    connect(&state, &QuickAccessPinWindowState::changed, this, &QuickAccessPinWindowView::refresh);
    // No signal has come yet, so the first texts, places and opacity are set by hand. The view is
    // still hidden here, so the opacity is set without a fade.
    refresh();
}

QuickAccessPinWindowView::~QuickAccessPinWindowView() = default;

double QuickAccessPinWindowView::imageOpacity() const {
    // Only a locked window under the pointer is faint; unlocking it or moving the pointer away
    // brings back 1.
    return m_state && m_state->isLocked() && m_state->isMouseInside() ? 0.18 : 1.0;
}

void QuickAccessPinWindowView::refresh() {
    if (!m_state)
        return;
    const bool locked = m_state->isLocked();
    auto* lock = static_cast<PinChromeButton*>(m_lock);
    lock->symbol = locked ? QStringLiteral("lock.fill") : QStringLiteral("lock.open");
    lock->setToolTip(locked ? L10n::QuickAccess::unlockPinnedWindow()
                            : L10n::QuickAccess::lockPinnedWindow());
    // The text goes in before layoutControls, which centres the button by a size hint measured
    // from that text.
    m_zoom->setText(QStringLiteral("%1%").arg(m_state->zoomPercent()));
    m_close->setVisible(!locked);
    m_zoom->setVisible(!locked);
    m_dragHandle->setVisible(!locked);
    m_dragHandle->fileURL = m_state->url();
    m_dragHandle->image = m_state->image();
    m_dragHandle->thumbnail = m_state->thumbnail();
    layoutControls();
    // The symbol is a plain field, so writing it does not repaint the button.
    lock->update();
    const double target = imageOpacity();
    // A change that has nothing to do with the opacity can arrive in the middle of a fade. A fade
    // already bound for the same target is left to run; starting it again would give it another
    // 140 ms each time.
    const bool heading =
        m_imageFade->state() == QAbstractAnimation::Running && m_imageFade->endValue().toDouble() == target;
    if (m_reduceMotion || !isVisible()) {
        m_imageFade->stop();
        m_displayedImageOpacity = target;
    } else if (!heading && target != m_displayedImageOpacity) {
        m_imageFade->stop();
        // Starts from what is on screen, not from the old target: if the pointer leaves when the
        // image has faded to 0.6, it goes from 0.6 back to 1 without a jump.
        m_imageFade->setStartValue(m_displayedImageOpacity);
        m_imageFade->setEndValue(target);
        m_imageFade->start();
    }
    update();
}

// Everything is placed by hand from the current size, so this runs on each resize and each
// refresh. In a view 300 wide and 200 high the lock button starts at x = 300 - 12 - 28 = 260, and
// the drag handle at x = (300 - 72) / 2 = 114, y = 200 - 12 - 32 = 156.
void QuickAccessPinWindowView::layoutControls() {
    const int inset = int(controlInset);
    m_close->move(inset, inset);
    m_lock->move(width() - inset - chromeButtonSide, inset);
    const QSize zoom = m_zoom->sizeHint();
    m_zoom->setGeometry(QRect(QPoint((width() - zoom.width()) / 2, inset), zoom));
    m_dragHandle->move((width() - dragHandleSize.width()) / 2, height() - inset - dragHandleSize.height());
}

void QuickAccessPinWindowView::resizeEvent(QResizeEvent*) {
    layoutControls();
}

bool QuickAccessPinWindowView::isOverInteractiveControl(QPoint position) const {
    // childAt returns the innermost child, which may lie inside a control, so the search climbs
    // through the parents up to this view. It passes over hidden children, so in a locked window
    // the places of the hidden controls count as image.
    for (QWidget* hit = childAt(position); hit && hit != this; hit = hit->parentWidget())
        if (hit->property("pinDragExclusion").toBool() || qobject_cast<QuickAccessPinDragHandleView*>(hit))
            return hit->isVisible();
    return false;
}

void QuickAccessPinWindowView::chooseZoomPercent(int percent) {
    if (!m_state)
        return;
    // The size handed on is the one after clamping, never percent times the base size.
    const QSizeF size = m_state->setZoomFactor(percent / 100.0);
    if (m_onZoomSizeChange)
        m_onZoomSizeChange(size);
    if (m_zoomPicker)
        m_zoomPicker->close();
}

// Returns the open menu without waiting for a choice, or null once the state is gone. The pointer
// is good only until the menu closes, since the menu then deletes itself.
QMenu* QuickAccessPinWindowView::showZoomPicker() {
    if (!m_state)
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int current = m_state->zoomPercent();
    for (int percent : m_state->zoomMenuPercents()) {
        QAction* row = menu->addAction(QStringLiteral("%1%").arg(percent));
        row->setCheckable(true);
        row->setChecked(percent == current);
        connect(row, &QAction::triggered, this, [this, percent] { chooseZoomPercent(percent); });
    }
    menu->addSeparator();
    QAction* fit = menu->addAction(L10n::QuickAccess::fitPinnedWindow());
    fit->setIcon(QIcon(QPixmap::fromImage(SymbolImage::image(u"arrow.down.right.and.arrow.up.left", 12,
                                                             menu->palette().color(QPalette::Text)))));
    fit->setCheckable(true);
    // Fit is the same choice as 100 percent, so at 100 it is ticked along with a 100% row, if the
    // state lists one.
    fit->setChecked(current == 100);
    connect(fit, &QAction::triggered, this, [this] { chooseZoomPercent(100); });
    // Keeps the capsule in its stronger fill while the pointer is away from the button and over
    // the menu.
    static_cast<PinZoomButton*>(m_zoom)->pickerOpen = true;
    // m_zoom is the context object, so if the button is destroyed before the menu, the connection
    // goes with it and the lambda does not touch a dead button.
    connect(menu, &QObject::destroyed, m_zoom, [zoom = m_zoom] {
        static_cast<PinZoomButton*>(zoom)->pickerOpen = false;
        zoom->update();
    });
    m_zoomPicker = menu;
    menu->popup(m_zoom->mapToGlobal(QPoint(0, m_zoom->height() + 4)));
    return menu;
}

void QuickAccessPinWindowView::paintChromeShadows(QPainter& painter) {
    constexpr int margin = 12; // room for the blur around each shape
    const QPointF drop(0, 2);  // every shadow falls 2 below its control
    const qreal ratio = devicePixelRatioF();
    auto shadow = [&](const QWidget* control, double opacity, double radius) {
        if (!control->isVisible())
            return;
        const QSize size = control->size();
        // The key holds everything that changes the pixels. The close and lock buttons have the
        // same size, opacity and radius, so they share one image; a move to a screen with another
        // pixel ratio makes a new one.
        const QString key = QStringLiteral("%1x%2 %3 %4 %5")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(opacity)
                                .arg(radius)
                                .arg(ratio);
        auto it = m_shadows.find(key);
        if (it == m_shadows.end()) {
            // Sized in device pixels: a 28 button with a margin of 12 on each side is 52 units, or
            // 104 pixels at a ratio of 2.
            QImage image((QSizeF(size + QSize(2 * margin, 2 * margin)) * ratio).toSize(),
                         QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                // The inner block ends this painter before the blur works on the same pixels.
                QPainter p(&image);
                p.setRenderHint(QPainter::Antialiasing);
                p.scale(ratio, ratio);
                p.setPen(Qt::NoPen);
                p.setBrush(QColor::fromRgbF(0, 0, 0, float(opacity)));
                p.drawRoundedRect(QRectF(QPointF(margin, margin), QSizeF(size)), radius, radius);
            }
            QuickAccessImageBlur::blurInPlace(image, int(std::lround(6 * ratio / 2)));
            // Set only after painting: a painter opened on an image that has a ratio scales by it
            // too, and the scale above would then count twice. From here on the image draws at its
            // size in units.
            image.setDevicePixelRatio(ratio);
            it = m_shadows.insert(key, image);
        }
        // The shape sits one margin inside its image, so the image is moved back by that margin to
        // put the shape under its control, then down by the drop.
        painter.drawImage(QPointF(control->pos()) - QPointF(margin, margin) + drop, *it);
    };
    const double round = chromeButtonSide / 2.0;
    shadow(m_close, 0.12, round);
    shadow(m_lock, 0.12, round);
    shadow(m_zoom, 0.20, m_zoom->height() / 2.0);
    shadow(m_dragHandle, m_dragHandle->isActive() ? 0.18 : 0.12, 8);
}

// The order matters: the image is drawn clipped and faded, then the shadows and the rim at full
// strength. The controls are child widgets, which Qt paints after their parent, so they land on
// top of their shadows.
void QuickAccessPinWindowView::paintEvent(QPaintEvent*) {
    if (!m_state)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
    p.save();
    p.setClipPath(shape);
    p.setOpacity(m_displayedImageOpacity);
    p.fillRect(bounds, QColor::fromRgbF(0, 0, 0, 0.03f));
    const QImage& image = m_state->image();
    if (!image.isNull()) {
        QSizeF fitted = image.size().toSizeF();
        // The whole image is shown, centred: 1600 by 900 in a view of 400 by 300 becomes 400 by
        // 225, with 37.5 free above and below.
        fitted.scale(bounds.size(), Qt::KeepAspectRatio);
        p.drawImage(QRectF(bounds.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted),
                    image);
    }
    // Drops the clip and the opacity together, so a locked window keeps a clear rim and lock
    // shadow while its image is faint.
    p.restore();
    paintChromeShadows(p);
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.22f), 1));
    p.setBrush(Qt::NoBrush);
    QPainterPath rim;
    rim.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    p.drawPath(rim);
}

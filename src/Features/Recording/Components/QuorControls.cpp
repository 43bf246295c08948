/*
 * Draws the recording panel's buttons, radio buttons, device tiles and bar icons by hand, using
 * theme colours and symbol images. Setters and hover events store their state and ask for a
 * repaint, and the paint handlers only read it. Each `sizeHint` measures with the same font its
 * `paintEvent` draws with, so the offsets in the two must change together. Clicking, checking and
 * menus stay with the Qt base classes.
 */
#include "QuorControls.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>

namespace T = QuorScreenshotTheme;

namespace {
QFont systemFont(int pointSize, QFont::Weight weight) {
    QFont f;
    f.setPixelSize(pointSize); // the panel's points are logical pixels
    f.setWeight(weight);
    return f;
}
} // namespace

QuorFilledButton::QuorFilledButton(const QString& title, QColor fill, int height, int fontSize,
                                   QWidget* parent)
    : QAbstractButton(parent), m_fill(fill), m_height(height), m_fontSize(fontSize) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

QSize QuorFilledButton::sizeHint() const {
    const QFontMetrics m(systemFont(m_fontSize, QFont::Medium));
    // Leaves 16 pixels on either side of the title.
    return {m.horizontalAdvance(text()) + 32, m_height};
}

// Changes only the timer and the drawing; the button still takes clicks unless the caller disables
// it. Repeated calls with the same value return early, so the spinner does not restart.
void QuorFilledButton::setBusy(bool busy) {
    if (m_busy == busy)
        return;
    m_busy = busy;
    if (busy && !m_spinTimer)
        m_spinTimer = startTimer(80);
    if (!busy && m_spinTimer) {
        killTimer(m_spinTimer);
        m_spinTimer = 0;
    }
    update();
}

void QuorFilledButton::timerEvent(QTimerEvent* event) {
    // Other timers of this object belong to the base class, which needs their events.
    if (event->timerId() != m_spinTimer)
        return QAbstractButton::timerEvent(event);
    // Twelve steps of 80 ms make one turn in about a second.
    m_spinStep = (m_spinStep + 1) % 12;
    update();
}

void QuorFilledButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A busy button keeps its full colour even when disabled, so that the spinner stays clear.
    if (!isEnabled() && !m_busy)
        p.setOpacity(0.6);
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
    p.drawRoundedRect(QRectF(rect()), T::buttonCornerRadius, T::buttonCornerRadius);
    // Set after the fill is drawn, so a press dims only the title or the spinner.
    if (isDown())
        p.setOpacity(p.opacity() * 0.8);
    if (m_busy) {
        const QPointF c = QRectF(rect()).center();
        for (int i = 0; i < 12; ++i) {
            p.save();
            p.translate(c);
            p.rotate(i * 30.0);
            QColor spoke(Qt::white);
            // At step 3 spoke 2 gets 11/11 and is opaque, while spoke 3 gets 0 and falls to 0.25.
            // The bright spoke thus moves clockwise with a fading tail behind it. Adding 12 keeps
            // the remainder from going negative.
            spoke.setAlphaF(0.25 + 0.75 * (((i - m_spinStep + 12) % 12) / 11.0));
            p.setPen(QPen(spoke, 1.6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(0, -4), QPointF(0, -7));
            p.restore();
        }
        // The spinner takes the title's place, while `sizeHint` still measures the title, so the
        // button keeps its width.
        return;
    }
    p.setPen(Qt::white);
    p.setFont(systemFont(m_fontSize, QFont::Medium));
    p.drawText(rect(), Qt::AlignCenter, text());
}

QuorRadioButton::QuorRadioButton(const QString& title, ColorScheme scheme, QWidget* parent)
    : QAbstractButton(parent), m_scheme(scheme) {
    setText(title);
    setAccessibleName(title);
    setCheckable(true);
    // Qt unchecks the other auto-exclusive buttons of the same parent, so separate groups need
    // separate parents or button groups.
    setAutoExclusive(true);
    setFocusPolicy(Qt::NoFocus);
}

QSize QuorRadioButton::sizeHint() const {
    const QFontMetrics m(systemFont(13, QFont::Normal));
    // The circle's 16 and the gap of 6 add up to the 22 at which `paintEvent` starts the text.
    return {16 + 6 + m.horizontalAdvance(text()) + 2, std::max(18, m.height())};
}

void QuorRadioButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel offset puts the one-pixel outline on whole pixels, which keeps it crisp.
    const QRectF circle(0.5, (height() - 16) / 2.0 + 0.5, 15, 15);
    p.setBrush(Qt::white);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(T::brandBlue);
        p.drawEllipse(circle);
        p.setBrush(Qt::white);
        // Insetting the 15-pixel circle by 5 leaves a white dot 5 across.
        p.drawEllipse(circle.adjusted(5, 5, -5, -5));
    } else {
        QColor border = T::secondaryText(m_scheme);
        // Scales the theme colour's own alpha, so a colour that is already translucent stays
        // lighter in proportion.
        border.setAlphaF(border.alphaF() * 0.7);
        p.setPen(QPen(border, 1));
        p.drawEllipse(circle);
    }
    p.setPen(T::icon(m_scheme));
    p.setFont(systemFont(13, QFont::Normal));
    p.drawText(QRectF(22, 0, width() - 22, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

QuorDeviceTile::QuorDeviceTile(const QString& caption, bool showsChevron, ColorScheme scheme, QWidget* parent)
    : QToolButton(parent), m_caption(caption), m_showsChevron(showsChevron), m_scheme(scheme) {
    setAccessibleName(caption);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The menu opens on the press itself, with no separate arrow area to hit.
    if (showsChevron)
        setPopupMode(QToolButton::InstantPopup);
}

void QuorDeviceTile::setSymbol(const QString& symbol, bool isOn) {
    m_symbol = symbol;
    m_isOn = isOn;
    update();
}

QSize QuorDeviceTile::sizeHint() const {
    const QFontMetrics m(systemFont(11, QFont::Normal));
    // The 28 of the icon box and the gap of 4 give the 32 at which the caption is drawn. The width
    // never falls below the box's 44.
    return {std::max(44, m.horizontalAdvance(m_caption)), 28 + 4 + m.height()};
}

void QuorDeviceTile::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QToolButton::enterEvent(event);
}

void QuorDeviceTile::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QToolButton::leaveEvent(event);
}

void QuorDeviceTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.4);
    // The tile expands with its layout, so the box keeps its size and is centred in whatever width
    // results.
    const QRectF box((width() - 44) / 2.0, 0, 44, 28);
    if (m_hovered && isEnabled()) {
        p.setPen(Qt::NoPen);
        p.setBrush(T::hoverBackground(m_scheme));
        p.drawRoundedRect(box, T::buttonCornerRadius, T::buttonCornerRadius);
    }
    const double iconSide = SymbolImage::sideForFontSize(16);
    const double chevronSide = m_showsChevron ? 8 : 0;
    // Icon and chevron are centred as a pair: the gap of 2 and the chevron's 8 add 10, which moves
    // the icon 5 to the left of where it would stand alone.
    const double total = iconSide + (m_showsChevron ? 2 + chevronSide : 0);
    const qreal dpr = devicePixelRatioF();
    const QColor tint = m_isOn ? T::icon(m_scheme) : T::secondaryText(m_scheme);
    const QImage icon = SymbolImage::image(m_symbol, iconSide, tint, dpr);
    const double left = box.center().x() - total / 2;
    p.drawImage(QRectF(left, box.center().y() - iconSide / 2, iconSide, iconSide), icon);
    if (m_showsChevron) {
        const QImage chevron =
            SymbolImage::image(u"chevron.down", chevronSide, T::secondaryText(m_scheme), dpr);
        p.drawImage(QRectF(left + iconSide + 2, box.center().y() - chevronSide / 2, chevronSide, chevronSide),
                    chevron);
    }
    p.setPen(T::secondaryText(m_scheme));
    p.setFont(systemFont(11, QFont::Normal));
    p.drawText(QRectF(0, 32, width(), height() - 32), Qt::AlignHCenter | Qt::AlignTop, m_caption);
}

QuorBarIconButton::QuorBarIconButton(ColorScheme scheme, QWidget* parent)
    : QAbstractButton(parent), m_scheme(scheme) {
    setFixedSize(32, 32);
    setFocusPolicy(Qt::NoFocus);
}

// The label serves as both tooltip and accessible name, since the button draws no text.
void QuorBarIconButton::setSymbol(const QString& symbol, bool isSelected, const QString& label) {
    m_symbol = symbol;
    m_selected = isSelected;
    setToolTip(label);
    setAccessibleName(label);
    update();
}

void QuorBarIconButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void QuorBarIconButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void QuorBarIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.5);
    // Selection wins over hover, so a selected button looks the same under the pointer.
    const QColor background = m_selected  ? T::selectedBackground(m_scheme)
                              : m_hovered ? T::hoverBackground(m_scheme)
                                          : QColor(Qt::transparent);
    p.setPen(Qt::NoPen);
    p.setBrush(background);
    p.drawRoundedRect(QRectF(rect()), T::buttonCornerRadius, T::buttonCornerRadius);
    const double side = SymbolImage::sideForFontSize(15);
    // Requested at the screen's pixel ratio but drawn in logical pixels, so the symbol stays sharp
    // on a scaled screen.
    const QImage icon = SymbolImage::image(
        m_symbol, side, m_selected ? T::selectedIcon(m_scheme) : T::icon(m_scheme), devicePixelRatioF());
    p.drawImage(QRectF((width() - side) / 2, (height() - side) / 2, side, side), icon);
}

/*
 * Draws and assembles the controls of a recorder row: the keycap button, the empty-shortcut
 * prompt, the reset button and the labelled switch. The button's label decides both its size and
 * its painting, so labelSize and paintEvent must use the same fonts and measures for each kind.
 * Press and tint animations only change numbers that paintEvent reads, and do not affect the
 * layout. The free functions at the end name, add and dim controls for the row that owns them.
 */
#include "ShortcutRecorderControls.h"

#include "KeyCapView.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/ShortcutRecorder.h"
#include "ShortcutControlStyle.h"

#include <QCheckBox>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

namespace S = ShortcutControlStyle;

namespace {
constexpr double kRadius = 7;
}

ShortcutKeycapButton::ShortcutKeycapButton(QWidget* parent, double horizontalPadding, double verticalPadding)
    : QAbstractButton(parent), m_hPadding(horizontalPadding), m_vPadding(verticalPadding),
      m_scaleAnimation(new QVariantAnimation(this)), m_tintAnimation(new QVariantAnimation(this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    m_scaleAnimation->setDuration(100);
    m_scaleAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_scaleAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_scale = v.toDouble();
        update();
    });
    auto animateScale = [this](double to) {
        m_scaleAnimation->stop();
        // Starting from the current scale lets a quick release reverse a half-finished press
        // without a jump.
        m_scaleAnimation->setStartValue(m_scale);
        m_scaleAnimation->setEndValue(to);
        m_scaleAnimation->start();
    };
    connect(this, &QAbstractButton::pressed, this, [animateScale] { animateScale(0.97); });
    connect(this, &QAbstractButton::released, this, [animateScale] { animateScale(1.0); });
    m_tintAnimation->setDuration(200);
    m_tintAnimation->setEasingCurve(QEasingCurve::OutQuad);
    connect(m_tintAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_tintOpacity = v.toDouble();
        update();
    });
}

void ShortcutKeycapButton::setRecording(bool recording) {
    if (m_recording == recording)
        return;
    m_recording = recording;
    update();
}

void ShortcutKeycapButton::setLabel(const Label& label) {
    if (m_label == label)
        return;
    m_label = label;
    describe();
    // The size hint depends on the label, so the layout has to ask for it again; a repaint alone
    // would leave the old size.
    updateGeometry();
    update();
}

void ShortcutKeycapButton::setIssueText(const QString& issue) {
    m_issue = issue;
    describe();
}

// Called when either the label or the issue changes, as an issue takes the place of the shown
// text. Without an issue, the parts "Ctrl" and "K" are described as "Ctrl+K".
void ShortcutKeycapButton::describe() {
    // Heard as its action (the name), then the issue or the keys it holds.
    const QString shown = m_label.kind == Label::Kind::keycaps ? m_label.parts.join(u'+') : m_label.text;
    setAccessibleDescription(m_issue.isEmpty() ? shown : m_issue);
}

void ShortcutKeycapButton::setTint(std::optional<QColor> color) {
    // Without a colour the previous tint is kept, so that it can fade out in its own colour while
    // the opacity runs to 0.
    if (color)
        m_tint = *color;
    m_tintAnimation->stop();
    m_tintAnimation->setStartValue(m_tintOpacity);
    m_tintAnimation->setEndValue(color ? 1.0 : 0.0);
    m_tintAnimation->start();
}

QSizeF ShortcutKeycapButton::labelSize() const {
    switch (m_label.kind) {
    case Label::Kind::prompt: {
        const QFontMetricsF metrics(S::font(12, QFont::Medium));
        // The text width is rounded up so that the last glyph is not cut, and minWidth keeps short
        // prompts from shrinking the button.
        return {std::max(m_label.minWidth, std::ceil(metrics.horizontalAdvance(m_label.text))), 22};
    }
    case Label::Kind::keycaps:
        return KeyCapPainting::groupSize(m_label.parts);
    case Label::Kind::placeholder:
        return EmptyShortcutCTAView::contentSize(m_label.text, m_label.minWidth);
    }
    return {};
}

// Content lower than 22 still gets a height of 22 before padding. With paddings of 8 and 4, a
// prompt of 60 by 22 gives 76 by 30.
QSize ShortcutKeycapButton::sizeHint() const {
    const QSizeF content = labelSize();
    return QSize(int(std::ceil(content.width() + 2 * m_hPadding)),
                 int(std::ceil(std::max(22.0, content.height()) + 2 * m_vPadding)));
}

bool ShortcutKeycapButton::hitButton(const QPoint& pos) const {
    // The whole rectangle takes clicks, including the corners outside the rounded shape and the
    // margin left while the button is drawn smaller.
    return rect().contains(pos);
}

void ShortcutKeycapButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moving the origin to the centre and back makes the button shrink towards its middle. At a
    // scale of 0.97 and a size of 100 by 30, the top left corner lands at (1.5, 0.45).
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(m_scale, m_scale);
    painter.translate(-width() / 2.0, -height() / 2.0);
    // Half a pixel of inset keeps the outline, one unit wide, inside the widget and on whole
    // pixels at normal scale.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(pill, kRadius, kRadius);

    // Validation tint under the recording pill.
    if (m_tintOpacity > 0) {
        // The animated opacity multiplies both strengths: halfway through a fade the fill is at
        // 0.06 and the outline at 0.175.
        painter.fillPath(shape, S::withAlpha(m_tint, 0.12 * m_tintOpacity));
        painter.setPen(QPen(S::withAlpha(m_tint, 0.35 * m_tintOpacity), 1));
        painter.drawPath(shape);
    }
    const QColor accent = S::accent(palette());
    if (m_recording) {
        painter.fillPath(shape, S::withAlpha(accent, 0.08));
        painter.setPen(QPen(S::withAlpha(accent, 0.5), 1));
        painter.drawPath(shape);
    }

    const QSizeF content = labelSize();
    // The content is centred by its own size, so extra room is shared evenly on both sides.
    const QRectF area((width() - content.width()) / 2, (height() - content.height()) / 2, content.width(),
                      content.height());
    switch (m_label.kind) {
    case Label::Kind::prompt:
        painter.setFont(S::font(12, QFont::Medium));
        painter.setPen(accent);
        painter.drawText(area, Qt::AlignCenter, m_label.text);
        break;
    case Label::Kind::keycaps:
        KeyCapPainting::paintGroup(painter, area.topLeft(), m_label.parts, palette());
        break;
    case Label::Kind::placeholder:
        EmptyShortcutCTAView::paint(painter, area, m_label.text, palette());
        break;
    }
}

EmptyShortcutCTAView::EmptyShortcutCTAView(QString title, double minWidth, QWidget* parent)
    : QWidget(parent), m_title(std::move(title)), m_minWidth(minWidth) {}

QSizeF EmptyShortcutCTAView::contentSize(const QString& title, double minWidth) {
    const QFontMetricsF metrics(S::font(12, QFont::Medium));
    // Room for the arrow, a gap and the title. A title 80 wide needs 96, and a minWidth of 120
    // raises that to 120. paint() repeats these numbers, so change both together.
    const double width = 11 + 5 + std::ceil(metrics.horizontalAdvance(title));
    return {std::max(minWidth, width), 22};
}

QSize EmptyShortcutCTAView::sizeHint() const {
    return contentSize(m_title, m_minWidth).toSize();
}

void EmptyShortcutCTAView::paint(QPainter& painter, const QRectF& rect, const QString& title,
                                 const QPalette& palette) {
    const QFontMetricsF metrics(S::font(12, QFont::Medium));
    const double textWidth = std::ceil(metrics.horizontalAdvance(title));
    const double total = 11 + 5 + textWidth;
    // Arrow and title are centred as one block: in a rectangle 120 wide with a title of 80, the
    // arrow starts at 12 and the title at 28.
    const double x = rect.x() + (rect.width() - total) / 2;
    const QColor accent = S::accent(palette);
    // Saving the state keeps the pen and fonts set here from leaking into the painter of a caller
    // such as the keycap button.
    painter.save();
    painter.setPen(accent);
    painter.setFont(S::font(11, QFont::DemiBold));
    painter.drawText(QRectF(x, rect.y(), 11, rect.height()), Qt::AlignCenter, QStringLiteral("\u21A9"));
    painter.setFont(S::font(12, QFont::Medium));
    painter.drawText(QRectF(x + 16, rect.y(), textWidth, rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     title);
    painter.restore();
}

void EmptyShortcutCTAView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, QRectF(rect()), m_title, palette());
}

ShortcutResetButton::ShortcutResetButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setFixedSize(18, 18);
    setIconSize(QSize(12, 12));
    // The symbol is rendered at twice the icon size, which keeps it sharp on a display scaled by
    // two. Its colour is taken from the palette once, at construction.
    setIcon(QIcon(ShortcutControlStyle::symbolPixmap(QStringLiteral("arrow.counterclockwise"), 24,
                                                     ShortcutControlStyle::secondary(palette()))));
    setToolTip(L10n::Common::resetToDefault());
    // A general name, which nameRecorderControls replaces with one that includes the row's title.
    setAccessibleName(L10n::Common::resetToDefault());
    setFocusPolicy(Qt::NoFocus);
}

void nameRecorderControls(QAbstractButton* keycaps, QAbstractButton* reset, const QString& title) {
    keycaps->setAccessibleName(title);
    reset->setAccessibleName(L10n::ShortcutRecorder::resetNamed(title));
}

// The caption is returned without text, for the caller to fill in as the state changes. Both
// widgets are children of the owner, so the returned pointers are valid only as long as it keeps
// them.
RecorderSwitch addRecorderSwitch(QHBoxLayout* row, QWidget* owner, bool on, const QString& accessibleName,
                                 std::function<void(bool)> onToggled) {
    auto* group = new QHBoxLayout;
    group->setSpacing(6);
    auto* caption = new QLabel(owner);
    caption->setFont(S::font(11));
    QPalette captionPalette = caption->palette();
    captionPalette.setColor(QPalette::WindowText, S::secondary(owner->palette()));
    caption->setPalette(captionPalette);
    group->addWidget(caption);
    auto* toggle = new QCheckBox(owner);
    // The first state is set before the signal is connected, so it does not count as a flip and
    // onToggled is not called for it.
    toggle->setChecked(on);
    toggle->setAccessibleName(accessibleName);
    // With the owner as context, the connection ends when the owner is destroyed.
    QObject::connect(toggle, &QCheckBox::toggled, owner, std::move(onToggled));
    group->addWidget(toggle);
    row->addLayout(group);
    return {caption, toggle};
}

// Can be called repeatedly: setGraphicsEffect deletes the effect installed before, so effects do
// not pile up. At full opacity the effect is removed altogether, and the row is painted directly
// again.
void setRecorderRowOpacity(QWidget* row, double opacity) {
    if (opacity < 1) {
        auto* effect = new QGraphicsOpacityEffect(row);
        effect->setOpacity(opacity);
        row->setGraphicsEffect(effect);
    } else {
        row->setGraphicsEffect(nullptr);
    }
}

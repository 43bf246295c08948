/*
 * Edits one colour as hue, saturation, brightness and opacity, using a two-dimensional field, two
 * tracks and a pair of buttons. The three pointer controls share the panel's m_hsba: a press or
 * drag changes it in place and then calls applyDraftColor(), which sends the resulting colour to
 * the draft and to the selected colour. In the other direction, showing the panel loads m_hsba
 * from the draft unless that is clear. Cancel and Apply only call the owner's callbacks; the panel
 * itself neither restores nor stores a colour.
 */
#include "CustomColorPickerPanel.h"

#include "Shared/Localization/Texts/AnnotateQuor.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Services/ColorPaletteStore.h"
#include "Shared/Styles/DesignTokens.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

double clamped(double value) {
    if (value <= 0)
        return 0;
    if (value > 1)
        return 1;
    return value;
}

HSBAColor::HSBAColor(double h, double s, double b, double a)
    : hue(clamped(h)), saturation(clamped(s)), brightness(clamped(b)), alpha(clamped(a)) {}

HSBAColor::HSBAColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    if (!rgb.isValid())
        return; // opaque red
    float h = 0, s = 0, v = 0, a = 0;
    // Greys have no hue and getHsvF() reports -1 for them, which becomes 0, the red end.
    rgb.getHsvF(&h, &s, &v, &a);
    *this = HSBAColor(h < 0 ? 0 : h, s, v, a);
}

QColor HSBAColor::color() const {
    return QColor::fromHsvF(float(hue), float(saturation), float(brightness), float(alpha));
}

namespace {

// The divisor of a pointer mapping: never at or below 1 point.
double span(double length) {
    // A widget that has no width yet would otherwise divide by zero.
    return length <= 1 ? 1 : length;
}

} // namespace

// ---- Saturation and brightness ----

ColorSpectrumField::ColorSpectrumField(HSBAColor& hsba, std::function<void()> onChange, QWidget* parent)
    : QWidget(parent), m_hsba(hsba), m_onChange(std::move(onChange)) {
    setAccessibleName(L10n::Common::saturationAndBrightness());
    setCursor(Qt::CrossCursor);
}

// Saturation grows to the right and brightness upwards, so y is turned over: in a field of 200 by
// 118, the point (50, 29.5) gives 0.25 and 0.75. A point outside the field takes the nearest edge.
std::pair<double, double> ColorSpectrumField::valuesAt(QPointF location, QSizeF size) {
    return {clamped(location.x() / span(size.width())), clamped(1 - location.y() / span(size.height()))};
}

void ColorSpectrumField::updateHSBA(QPointF location) {
    const auto [saturation, brightness] = valuesAt(location, size());
    m_hsba.saturation = saturation;
    m_hsba.brightness = brightness;
    update();
    m_onChange();
}

void ColorSpectrumField::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        updateHSBA(e->position());
}

void ColorSpectrumField::mouseMoveEvent(QMouseEvent* e) {
    // During a move button() names no button, so the held ones are asked.
    if (e->buttons() & Qt::LeftButton)
        updateHSBA(e->position());
}

void ColorSpectrumField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QPainterPath clip;
    clip.addRoundedRect(r, Size::radiusSm, Size::radiusSm);
    p.setClipPath(clip);
    // The pure hue lies at the bottom, white fades out to the right above it, and black fades in
    // downwards on top. Black has to come last to turn the whole lower edge black, the left corner
    // included.
    p.fillRect(r, QColor::fromHsvF(float(m_hsba.hue), 1, 1, 1));
    QLinearGradient white(r.topLeft(), r.topRight());
    white.setColorAt(0, QColor(255, 255, 255, 255));
    white.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(r, white);
    QLinearGradient black(r.topLeft(), r.bottomLeft());
    black.setColorAt(0, QColor(0, 0, 0, 0));
    black.setColorAt(1, QColor(0, 0, 0, 255));
    p.fillRect(r, black);
    // The reverse of valuesAt(): full saturation and brightness put the marker in the top right
    // corner, where the clip cuts it.
    const QPointF centre(m_hsba.saturation * r.width(), (1 - m_hsba.brightness) * r.height());
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, int(0.45 * 255)), 1));
    p.drawEllipse(centre, 5.5, 5.5);
    p.setPen(QPen(Qt::white, 2));
    p.drawEllipse(centre, 5, 5);
}

// ---- Hue and opacity ----

ColorTrackSlider::ColorTrackSlider(Kind kind, HSBAColor& hsba, std::function<void()> onChange,
                                   QWidget* parent)
    : QWidget(parent), m_kind(kind), m_hsba(hsba), m_onChange(std::move(onChange)) {
    setAccessibleName(kind == Kind::hue ? L10n::Common::hue() : L10n::AnnotateQuor::opacity());
}

double ColorTrackSlider::valueAt(double x, double width) {
    return clamped(x / span(width));
}

// Maps 0 and 1 to the two ends, with the thumb wholly inside a track wide enough for it. valueAt()
// uses the full width instead, so the thumb's centre meets the pointer exactly at 0.5 and is half
// a thumb off at the ends.
double ColorTrackSlider::thumbLeading(double value, double width) {
    const double travel = width - thumbSide;
    return value * (travel > 1 ? travel : 1);
}

void ColorTrackSlider::pick(double x) {
    (m_kind == Kind::hue ? m_hsba.hue : m_hsba.alpha) = valueAt(x, width());
    update();
    m_onChange();
}

void ColorTrackSlider::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        pick(e->position().x());
}

void ColorTrackSlider::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton)
        pick(e->position().x());
}

void ColorTrackSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QPainterPath capsule;
    // Inset by half a point so that the one-point outline drawn below is not cut at the edge.
    capsule.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), r.height() / 2, r.height() / 2);
    QLinearGradient track(r.topLeft(), r.topRight());
    if (m_kind == Kind::hue) {
        // Seven stops a sixth apart: stop 2 is hue 1/3, green. The last reuses hue 0, so both ends
        // are red.
        for (int i = 0; i <= 6; ++i)
            track.setColorAt(i / 6.0, QColor::fromHsvF(i == 6 ? 0.f : float(i / 6.0), 1, 1, 1));
        p.fillPath(capsule, track);
    } else {
        // The current opacity is left out of the base, so the track shows its full range whatever
        // m_hsba.alpha is.
        const QColor base =
            QColor::fromHsvF(float(m_hsba.hue), float(m_hsba.saturation), float(m_hsba.brightness), 1);
        track.setColorAt(0, withOpacity(base, 0));
        track.setColorAt(1, base);
        p.fillPath(capsule, track);
        p.setPen(QPen(withOpacity(PlatformColors::secondary(palette()), 0.25), 1));
        p.drawPath(capsule);
    }
    const double value = m_kind == Kind::hue ? m_hsba.hue : m_hsba.alpha;
    const QRectF thumb(thumbLeading(value, r.width()), r.center().y() - thumbSide / 2, thumbSide, thumbSide);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, int(0.25 * 255)));
    p.drawEllipse(thumb.translated(0, 1));
    p.setBrush(Qt::white);
    p.drawEllipse(thumb);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, int(0.2 * 255)), 1));
    p.drawEllipse(thumb);
}

// ---- Panel ----

CustomColorPickerPanel::CustomColorPickerPanel(Binding<QColor> selectedColor, Binding<QColor> draftColor,
                                               std::function<void()> onCancel, std::function<void()> onApply,
                                               QWidget* parent)
    : QWidget(parent), m_selectedColor(std::move(selectedColor)), m_draftColor(std::move(draftColor)),
      m_onCancel(std::move(onCancel)), m_onApply(std::move(onApply)), m_hsba(QColor(255, 59, 48)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const auto changed = [this] { applyDraftColor(); };
    m_spectrum = new ColorSpectrumField(m_hsba, changed, this);
    m_spectrum->setFixedHeight(118);
    m_hue = new ColorTrackSlider(ColorTrackSlider::Kind::hue, m_hsba, changed, this);
    m_hue->setFixedHeight(14);
    m_alpha = new ColorTrackSlider(ColorTrackSlider::Kind::alpha, m_hsba, changed, this);
    m_alpha->setFixedHeight(14);
    column->addWidget(m_spectrum);
    column->addWidget(m_hue);
    column->addWidget(m_alpha);
    column->addSpacing(2);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_cancel = new QPushButton(L10n::Common::cancel(), this);
    m_apply = new QPushButton(L10n::Common::apply(), this);
    for (QPushButton* b : {m_cancel, m_apply}) {
        b->setAttribute(Qt::WA_MacSmallSize);
        b->setAccessibleName(b->text());
        b->setAutoDefault(false);
    }
    m_apply->setDefault(true);
    QPalette prominent = m_apply->palette();
    prominent.setColor(QPalette::Button, PlatformColors::accent());
    prominent.setColor(QPalette::ButtonText, Qt::white);
    m_apply->setPalette(prominent);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_apply);
    column->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_onCancel(); });
    connect(m_apply, &QPushButton::clicked, this, [this] { m_onApply(); });
    // A stop of Tab (Escape and Return are its keys): heard as the custom colour it edits.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(L10n::Common::custom());
    updateApplyEnabled();
}

// m_hsba is not reloaded here from the colour it produced: at brightness 0 that colour is black
// and its hue would read back as 0, losing the chosen one. Repainting the panel takes its children
// along, so a new hue also recolours the field and the opacity track.
void CustomColorPickerPanel::applyDraftColor() {
    const QColor c = m_hsba.color();
    m_draftColor(c);
    m_selectedColor(c);
    update();
    updateApplyEnabled();
}

// A clear colour leaves both m_hsba and the draft untouched. Otherwise the draft binding is
// written but not the selected one, and Apply's state is left to the caller.
void CustomColorPickerPanel::syncHSBA(const QColor& color) {
    if (ColorPaletteStore::isClear(color))
        return;
    m_draftColor(color);
    m_hsba = HSBAColor(color);
    update();
}

void CustomColorPickerPanel::updateApplyEnabled() {
    m_apply->setEnabled(!ColorPaletteStore::isClear(m_draftColor()));
}

void CustomColorPickerPanel::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The draft may have changed while the panel was hidden. When it is clear, the controls keep
    // their last positions and Apply is disabled.
    syncHSBA(m_draftColor());
    updateApplyEnabled();
}

void CustomColorPickerPanel::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        m_onCancel();
        return;
    }
    // With Apply disabled, Return goes on to the base class like other keys.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && m_apply->isEnabled()) {
        m_onApply();
        return;
    }
    QWidget::keyPressEvent(e);
}

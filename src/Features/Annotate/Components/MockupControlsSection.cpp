/*
 * Shows sliders for the mockup's rotation and perspective, plus a reset button. Each slider holds
 * no value of its own: it reads and writes through two functions bound to the mockup state. A drag
 * or key step is clamped, written and then read back, so the display shows what the state holds.
 * Changes from elsewhere arrive through the state's `changed` signal, which refreshes all the
 * sliders.
 */
#include "MockupControlsSection.h"

#include "Features/Annotate/State/AnnotateMockupState.h"
#include "Shared/Components/EditorKit/SidebarPillButton.h"
#include "Shared/Components/EditorKit/SidebarSectionHeader.h"
#include "Shared/Components/EditorKit/SidebarSlider.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Styles/DesignTokens.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

MockupSlider::MockupSlider(const QString& label, double minimum, double maximum, int decimals,
                           const QString& suffix, std::function<double()> value,
                           std::function<void(double)> write, QWidget* parent)
    : QWidget(parent), m_minimum(minimum), m_maximum(maximum), m_decimals(decimals), m_suffix(suffix),
      m_value(std::move(value)), m_write(std::move(write)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(label, this);
    title->setFont(Typography::systemFont(10));
    // Fixed-width digits keep the number from shifting as it changes; the size is taken from the
    // title's font so that the two match.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPixelSize(Typography::systemFont(10).pixelSize());
    m_valueLabel = new QLabel(this);
    m_valueLabel->setFont(digits);
    for (QLabel* l : {title, m_valueLabel}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, PlatformColors::secondary());
        l->setPalette(p);
    }
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(m_valueLabel);
    column->addLayout(header);
    m_slider = new SidebarSlider(label, this);
    m_slider->setKeyUnit(SidebarSlider::unitOf(m_minimum, m_maximum), m_minimum, m_maximum);
    m_slider->setSpokenRange(m_minimum, m_maximum, SidebarSlider::unitOf(m_minimum, m_maximum));
    column->addWidget(m_slider);
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        // Only moves made by the user are written. `refresh` sets `m_moving` while it places the
        // handle itself.
        if (!m_moving)
            moveTo(SidebarSlider::value(position, m_minimum, m_maximum));
    });
    // Key steps arrive as values, not handle positions, so they go straight to `moveTo` without
    // conversion.
    connect(m_slider, &SidebarSlider::keyStepped, this, &MockupSlider::moveTo);
    // Needs the label, the slider and both functions in place, as it calls the read function at
    // once.
    refresh();
}

void MockupSlider::moveTo(double value) {
    m_write(std::clamp(value, m_minimum, m_maximum));
    refresh();
}

void MockupSlider::refresh() {
    const double v = m_value();
    m_valueLabel->setText(format(v, m_decimals, m_suffix));
    // The spoken number is the rounded one on the label: 12.34 with one decimal is passed on as
    // 12.3.
    m_slider->setSpokenValue(format(v, m_decimals, {}).toDouble(), m_valueLabel->text());
    // `setValue` emits `valueChanged` before it returns. Without the flag, the value converted
    // from the handle's whole-number position would be written back over the exact one, and
    // `moveTo` would call `refresh` again.
    m_moving = true;
    m_slider->setValue(SidebarSlider::position(v, m_minimum, m_maximum));
    m_moving = false;
}

QString MockupSlider::format(double value, int decimals, const QString& suffix) {
    char buffer[400];
    // `to_chars` writes a point as the decimal mark in every locale, which `refresh` relies on
    // when it parses the text back. The buffer has room for the 309 whole digits of the largest
    // double at the few decimals used here. If the conversion fails, only the suffix is returned.
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (error != std::errc())
        return suffix;
    return QString::fromLatin1(buffer, int(end - buffer)) + suffix;
}

MockupControlsSection::MockupControlsSection(AnnotateMockupState& mockup, QWidget* parent)
    : QWidget(parent), m_mockup(&mockup) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    using Read = std::function<double(const AnnotateMockupState&)>;
    using Write = std::function<void(AnnotateMockupState&, double)>;
    const auto slider = [this](const QString& label, double lo, double hi, int decimals,
                               const QString& suffix, const Read& read, const Write& write) {
        // `read` and `write` are captured by copy because the arguments are temporaries that end
        // with the call, while the slider keeps its functions. Both check the mockup each time
        // they run: without one, reading gives 0 and writing does nothing.
        auto* s = new MockupSlider(
            label, lo, hi, decimals, suffix, [this, read] { return m_mockup ? read(*m_mockup) : 0.0; },
            [this, write](double v) {
                if (m_mockup)
                    write(*m_mockup, v);
            },
            this);
        // The list is what `refresh` walks, so a slider left out of it would miss outside changes.
        m_sliders << s;
        return s;
    };
    const QString degrees = QStringLiteral("°");
    auto* rotation = new QVBoxLayout;
    rotation->setSpacing(8);
    rotation->addWidget(new SidebarSectionHeader(L10n::Common::rotation(), this));
    rotation->addWidget(slider(L10n::AnnotateUI::xAxis(), -45, 45, 1, degrees,
                               &AnnotateMockupState::mockupRotationX,
                               &AnnotateMockupState::setMockupRotationX));
    rotation->addWidget(slider(L10n::AnnotateUI::yAxis(), -45, 45, 1, degrees,
                               &AnnotateMockupState::mockupRotationY,
                               &AnnotateMockupState::setMockupRotationY));
    rotation->addWidget(slider(L10n::AnnotateUI::zAxis(), -180, 180, 1, degrees,
                               &AnnotateMockupState::mockupRotationZ,
                               &AnnotateMockupState::setMockupRotationZ));
    column->addLayout(rotation);
    auto* perspective = new QVBoxLayout;
    perspective->setSpacing(8);
    perspective->addWidget(new SidebarSectionHeader(L10n::Common::perspective(), this));
    perspective->addWidget(slider(L10n::AnnotateUI::depth(), 0.1, 1.0, 2, {},
                                  &AnnotateMockupState::mockupPerspective,
                                  &AnnotateMockupState::setMockupPerspective));
    column->addLayout(perspective);
    auto* reset = new SidebarPillButton(this);
    reset->setText(L10n::AnnotateUI::resetMockup());
    reset->setAccessibleName(L10n::AnnotateUI::resetMockup());
    SidebarPillButton::Look look;
    look.fill = withOpacity(PlatformColors::primary(), 0.1);
    look.text = PlatformColors::primary();
    look.font = Typography::systemFont(11, QFont::Medium);
    look.centred = true;
    reset->setLook(look);
    // The handler does not refresh the sliders itself; they follow when the mockup emits
    // `changed`.
    connect(reset, &QAbstractButton::clicked, this, [this] {
        if (m_mockup)
            m_mockup->resetMockup();
    });
    m_reset = reset;
    column->addWidget(reset);
    connect(&mockup, &AnnotateMockupState::changed, this, &MockupControlsSection::refresh);
}

void MockupControlsSection::refresh() {
    for (MockupSlider* s : m_sliders)
        s->refresh();
}

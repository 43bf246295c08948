// The Recording sub-pane of the capture pane: format, quality, behaviour, the floating controls,
// the click highlight and keystroke badge, and the sound sources.
#include "CaptureSettingsView.h"

#include "SettingRow.h"
#include "SettingValueText.h"
#include "SettingsForm.h"
#include "SteppedDoubleSliderBinding.h"
#include "ValuePickerSettingBinding.h"

#include "Platform/Audio/AudioCapture.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Capture/Recording/RecordingEncodingSettings.h"
#include "Services/Configuration/ZelkConfigurationColor.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/KeystrokePosition.h"
#include "Shared/Localization/Texts/Microphone.h"
#include "Shared/Localization/Texts/Onboarding.h"
#include "Shared/Localization/Texts/PreferencesCapture.h"
#include "Shared/Styles/DesignTokens.h"

#include <QComboBox>
#include <QCoroFuture>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>
#include <QtConcurrentRun>

namespace {

const QString highlightSizeKey = QStringLiteral("recording.mouseHighlight.size");
const QString highlightDurationKey = QStringLiteral("recording.mouseHighlight.animationDuration");
const QString rippleCountKey = QStringLiteral("recording.mouseHighlight.rippleCount");
const QString highlightColorKey = QStringLiteral("recording.mouseHighlight.color");
const QString highlightOpacityKey = QStringLiteral("recording.mouseHighlight.opacity");
const QString keystrokeFontSizeKey = QStringLiteral("recording.keystroke.fontSize");
const QString keystrokePositionKey = QStringLiteral("recording.keystroke.position");
const QString keystrokeDurationKey = QStringLiteral("recording.keystroke.displayDuration");

// The click highlight's colour as the file keeps it; the default where it holds none or junk.
QColor storedHighlightColor(const UserDefaults& defaults) {
    if (const auto text = defaults.optionalString(highlightColorKey))
        if (const auto color = ZelkConfigurationColor::color(*text))
            return *color;
    return ZelkConfigurationColor::defaultMouseHighlightColor();
}

void paintWell(QPushButton* well, const QColor& color) {
    QPixmap swatch(28, 14);
    swatch.fill(color);
    well->setIcon(QIcon(swatch));
    well->setIconSize(swatch.size());
}

} // namespace

void CaptureSettingsView::buildRecording() {
    using namespace L10n::PreferencesCapture;
    UserDefaults& defaults = *m_deps.defaults;
    const auto picker = [&](QWidget* section, const QString& key, const QVariant& defaultValue,
                            ValuePickerSettingBinding::Entries entries,
                            std::function<QString(const QVariant&)> titleFor, const QString& icon,
                            const QString& title, const QString& description) {
        auto* combo = new QComboBox;
        new ValuePickerSettingBinding(defaults, key, defaultValue, std::move(entries), std::move(titleFor),
                                      combo);
        SettingsForm::addRow(section, new SettingRow(icon, title, description, std::nullopt, combo));
    };

    QWidget* format = addSection(recordingFormatSection());
    picker(format, QStringLiteral("recording.format"), QStringLiteral("mp4"),
           {{QStringLiteral("MOV"), QStringLiteral("mov")}, {QStringLiteral("MP4"), QStringLiteral("mp4")}},
           {}, QStringLiteral("film"), videoFormatTitle(), videoFormatDescription());

    QWidget* quality = addSection(recordingQualitySection());
    const auto fpsTitle = [](const QVariant& fps) { return QStringLiteral("%1 FPS").arg(fps.toString()); };
    picker(quality, QStringLiteral("recording.fps"), qint64(30),
           {{fpsTitle(30), qint64(30)}, {fpsTitle(60), qint64(60)}}, fpsTitle,
           QStringLiteral("gauge.with.dots.needle.33percent"), frameRateTitle(), frameRateDescription());
    ValuePickerSettingBinding::Entries qualities;
    for (VideoQuality q : VideoQualities::allCases)
        qualities.append({VideoQualities::displayName(q), VideoQualities::rawValue(q)});
    picker(quality, QStringLiteral("recording.quality"), QStringLiteral("high"), qualities, {},
           QStringLiteral("sparkles"), qualityTitle(), qualityDescription());

    QWidget* behavior = addSection(recordingBehaviorSection());
    toggleRow(behavior, QStringLiteral("recording.showCursor"), true, QStringLiteral("cursorarrow"),
              showCursorTitle(), recordingShowCursorDescription());
    toggleRow(behavior, QStringLiteral("recording.dimNonSelectedArea"), true,
              QStringLiteral("rectangle.center.inset.filled"), recordingDimNonSelectedAreaTitle(),
              recordingDimNonSelectedAreaDescription());
    toggleRow(behavior, QStringLiteral("recording.rememberLastArea"), false,
              QStringLiteral("rectangle.dashed"), rememberLastAreaTitle(), rememberLastAreaDescription());

    QWidget* controls = addSection(recordingControlsSection());
    toggleRow(controls, QStringLiteral("recording.hoverBarVisible"), true,
              QStringLiteral("menubar.rectangle"), hoverBarVisibleTitle(), hoverBarVisibleDescription());
    toggleRow(controls, QStringLiteral("recording.showTimeOnMenuBar"), true, QStringLiteral("timer"),
              menuBarTimeTitle(), menuBarTimeDescription());

    buildMouseHighlight();
    buildKeystrokeOverlay();
    buildAudio();
}

QSlider* CaptureSettingsView::sliderRow(QWidget* section, const QString& key, double defaultValue,
                                        double lower, double upper, double step, double resolution,
                                        const QString& icon, const QString& title,
                                        std::function<QString(double)> describe) {
    UserDefaults& defaults = *m_deps.defaults;
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setFixedWidth(140);
    auto* binding =
        new SteppedDoubleSliderBinding(defaults, key, defaultValue, lower, upper, step, resolution, slider);
    auto* row = new SettingRow(icon, title, describe(binding->value()), std::nullopt, slider);
    SettingsForm::addRow(section, row);
    // The description echoes what is stored, also a value stored elsewhere or outside the range.
    connect(&defaults, &UserDefaults::valueChanged, row,
            [binding, row, key, describe](const QString& changed) {
                if (changed == key)
                    row->setDescription(describe(binding->value()));
            });
    return slider;
}

void CaptureSettingsView::buildMouseHighlight() {
    using namespace L10n::PreferencesCapture;
    UserDefaults& defaults = *m_deps.defaults;
    QWidget* section = addSection(mouseHighlightSection());
    sliderRow(section, highlightSizeKey, 50, 30, 100, 2, 1, QStringLiteral("cursorarrow.click.2"),
              highlightSizeTitle(),
              [](double v) { return highlightSizeDescription(SettingValueText::wholeNumber(v)); });
    sliderRow(section, highlightDurationKey, 0.7, 0.3, 2.0, 0.1, 0.01, QStringLiteral("timer"),
              animationDurationTitle(),
              [](double v) { return animationDurationDescription(SettingValueText::oneDecimal(v)); });

    auto* ripples = new QComboBox;
    ripples->setFixedWidth(80);
    ValuePickerSettingBinding::Entries counts;
    for (qint64 n = 1; n <= 5; ++n)
        counts.append({QString::number(n), n});
    new ValuePickerSettingBinding(defaults, rippleCountKey, qint64(3), counts, {}, ripples);
    SettingsForm::addRow(section, new SettingRow(QStringLiteral("circle.grid.3x3"), rippleCountTitle(),
                                                 rippleCountDescription(), std::nullopt, ripples));

    auto* well = new QPushButton;
    well->setFixedWidth(60);
    paintWell(well, storedHighlightColor(defaults));
    SettingsForm::addRow(section, new SettingRow(QStringLiteral("paintpalette"), highlightColorTitle(),
                                                 highlightColorDescription(), std::nullopt, well));
    connect(well, &QPushButton::clicked, this, [this, well] {
        if (!m_deps.chooseColor)
            return;
        QPointer<QPushButton> alive(well);
        const std::optional<QColor> picked = m_deps.chooseColor(storedHighlightColor(*m_deps.defaults), this);
        if (!alive || !picked || !picked->isValid())
            return;
        QColor opaque = picked->toRgb();
        opaque.setAlpha(255);
        m_deps.defaults->set(highlightColorKey, ZelkConfigurationColor::hexString(opaque));
    });
    connect(&defaults, &UserDefaults::valueChanged, well, [&defaults, well](const QString& key) {
        if (key == highlightColorKey)
            paintWell(well, storedHighlightColor(defaults));
    });

    sliderRow(section, highlightOpacityKey, 0.5, 0.2, 1.0, 0.05, 0.01,
              QStringLiteral("circle.lefthalf.filled"), opacityTitle(),
              [](double v) { return opacityDescription(SettingValueText::percent(v)); });
    connect(addTrailingButton(section, L10n::Common::resetToDefault()), &QPushButton::clicked, this,
            &CaptureSettingsView::resetMouseHighlightDefaults);
}

void CaptureSettingsView::buildKeystrokeOverlay() {
    using namespace L10n::PreferencesCapture;
    UserDefaults& defaults = *m_deps.defaults;
    QWidget* section = addSection(keystrokeOverlaySection());
    sliderRow(section, keystrokeFontSizeKey, 16, 12, 32, 1, 1, QStringLiteral("textformat.size"),
              fontSizeTitle(),
              [](double v) { return fontSizeDescription(SettingValueText::wholeNumber(v)); });
    auto* position = new QComboBox;
    position->setFixedWidth(140);
    const ValuePickerSettingBinding::Entries positions{
        {L10n::KeystrokePosition::bottomCenter(), QStringLiteral("bottomCenter")},
        {L10n::KeystrokePosition::bottomLeft(), QStringLiteral("bottomLeft")},
        {L10n::KeystrokePosition::bottomRight(), QStringLiteral("bottomRight")},
        {L10n::KeystrokePosition::topCenter(), QStringLiteral("topCenter")},
        {L10n::KeystrokePosition::topLeft(), QStringLiteral("topLeft")},
        {L10n::KeystrokePosition::topRight(), QStringLiteral("topRight")}};
    new ValuePickerSettingBinding(defaults, keystrokePositionKey, QStringLiteral("bottomCenter"), positions,
                                  {}, position);
    SettingsForm::addRow(section,
                         new SettingRow(QStringLiteral("square.and.arrow.down.on.square"), positionTitle(),
                                        positionDescription(), std::nullopt, position));
    sliderRow(section, keystrokeDurationKey, 1.5, 0.5, 5.0, 0.5, 0.01, QStringLiteral("clock"),
              displayDurationTitle(),
              [](double v) { return displayDurationDescription(SettingValueText::oneDecimal(v)); });
    connect(addTrailingButton(section, L10n::Common::resetToDefault()), &QPushButton::clicked, this,
            &CaptureSettingsView::resetKeystrokeDefaults);
}

void CaptureSettingsView::resetMouseHighlightDefaults() {
    UserDefaults& d = *m_deps.defaults;
    d.set(highlightSizeKey, 50.0);
    d.set(highlightDurationKey, 0.7);
    d.set(rippleCountKey, qint64(3));
    d.set(highlightOpacityKey, 0.5);
    d.remove(highlightColorKey);
}

void CaptureSettingsView::resetKeystrokeDefaults() {
    UserDefaults& d = *m_deps.defaults;
    d.set(keystrokeFontSizeKey, 16.0);
    d.set(keystrokePositionKey, QStringLiteral("bottomCenter"));
    d.set(keystrokeDurationKey, 1.5);
}

void CaptureSettingsView::buildAudio() {
    using namespace L10n::PreferencesCapture;
    UserDefaults& defaults = *m_deps.defaults;
    QWidget* section = addSection(audioSection());
    toggleRow(section, QStringLiteral("recording.captureAudio"), true, QStringLiteral("speaker.wave.3.fill"),
              systemAudioTitle(), systemAudioDescription());
    // The sound server has no permission to ask for: switching it on stores true at once.
    toggleRow(section, QStringLiteral("recording.captureMicrophone"), false, QStringLiteral("mic.fill"),
              L10n::Onboarding::microphone(), microphoneDescription());
    auto* input = new QComboBox;
    input->setFixedWidth(220);
    m_microphonePicker = new ValuePickerSettingBinding(
        defaults, RecordingMicrophoneDeviceProvider::defaultsKey, RecordingMicrophoneDevice::systemDefaultID,
        {}, [](const QVariant&) { return L10n::Microphone::unavailable(); }, input);
    SettingsForm::addRow(section, new SettingRow(QStringLiteral("mic.badge.plus"), microphoneInputTitle(),
                                                 microphoneInputDescription(), std::nullopt, input));
    updateMicrophonePicker();
}

void CaptureSettingsView::updateMicrophonePicker() {
    if (!m_microphonePicker)
        return;
    ValuePickerSettingBinding::Entries entries;
    // Until the sound server answers, the system default stands alone.
    const std::vector<RecordingMicrophoneDevice> devices =
        m_microphoneDevices.empty() ? std::vector{RecordingMicrophoneDevice::systemDefault()}
                                    : m_microphoneDevices;
    for (const RecordingMicrophoneDevice& device : devices)
        entries.append({device.displayName(), device.id});
    m_microphonePicker->setEntries(entries);
}

QCoro::Task<void> CaptureSettingsView::refreshMicrophoneDevices() {
    if (!m_deps.audio)
        co_return;
    QPointer<CaptureSettingsView> self(this);
    const int request = ++m_microphoneRequest;
    AudioCapture* audio = m_deps.audio;
    const std::optional<QString> selected =
        m_deps.defaults->optionalString(RecordingMicrophoneDeviceProvider::defaultsKey);
    // The sound server answers on its own thread; the pane must not wait for it.
    auto listing = QtConcurrent::run(
        [audio, selected] { return RecordingMicrophoneDeviceProvider::availableDevices(*audio, selected); });
    std::vector<RecordingMicrophoneDevice> devices = co_await listing;
    if (!self || request != m_microphoneRequest)
        co_return;
    m_microphoneDevices = std::move(devices);
    updateMicrophonePicker();
    Q_EMIT microphoneDevicesChanged();
}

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
#include "Services/Capture/Recording/RecordingSettings.h"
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

using namespace RecordingSettings;

// Paints the color into a 28 by 14 pixmap and shows it as the button's icon. The icon size is set
// to match, because a smaller default icon size would shrink the swatch.
void paintWell(QPushButton* well, const QColor& color) {
    QPixmap swatch(28, 14);
    swatch.fill(color);
    well->setIcon(QIcon(swatch));
    well->setIconSize(swatch.size());
}

} // namespace

// Builds the sections from top to bottom, so the order of the calls is the order in which they are
// added. The highlight, keystroke and audio sections have their own builders, called last.
void CaptureSettingsView::buildRecording() {
    using namespace L10n::PreferencesCapture;
    UserDefaults& defaults = *m_deps.defaults;
    // One helper for the plain pickers: the setting is a generic parameter because the format is
    // text while the frame rate is a qint64. The lambda captures by reference, so it must not be
    // kept beyond this method.
    const auto picker = [&](QWidget* section, const auto& setting, ValuePickerSettingBinding::Entries entries,
                            std::function<QString(const QVariant&)> titleFor, const QString& icon,
                            const QString& title, const QString& description) {
        auto* combo = new QComboBox;
        new ValuePickerSettingBinding(defaults, setting, std::move(entries), std::move(titleFor), combo);
        SettingsForm::addRow(section, new SettingRow(icon, title, description, std::nullopt, combo));
    };

    QWidget* format = addSection(recordingFormatSection());
    picker(format, RecordingSettings::format,
           {{QStringLiteral("MOV"), QStringLiteral("mov")}, {QStringLiteral("MP4"), QStringLiteral("mp4")}},
           {}, QStringLiteral("film"), videoFormatTitle(), videoFormatDescription());

    QWidget* quality = addSection(recordingQualitySection());
    // The same function words the two entries and goes to the binding as its title function, so
    // both sources read alike: 30 gives "30 FPS".
    const auto fpsTitle = [](const QVariant& fps) { return QStringLiteral("%1 FPS").arg(fps.toString()); };
    picker(quality, fps, {{fpsTitle(30), qint64(30)}, {fpsTitle(60), qint64(60)}}, fpsTitle,
           QStringLiteral("gauge.with.dots.needle.33percent"), frameRateTitle(), frameRateDescription());
    ValuePickerSettingBinding::Entries qualities;
    // Walks the enumeration's own list of cases, so a case added there gets an entry here without
    // an edit. The display name is what is shown, the raw value is what the entry carries.
    for (VideoQuality q : VideoQualities::allCases)
        qualities.append({VideoQualities::displayName(q), VideoQualities::rawValue(q)});
    picker(quality, RecordingSettings::quality, qualities, {}, QStringLiteral("sparkles"), qualityTitle(),
           qualityDescription());

    QWidget* behavior = addSection(recordingBehaviorSection());
    toggleRow(behavior, showCursor, QStringLiteral("cursorarrow"), showCursorTitle(),
              recordingShowCursorDescription());
    toggleRow(behavior, dimNonSelectedArea, QStringLiteral("rectangle.center.inset.filled"),
              recordingDimNonSelectedAreaTitle(), recordingDimNonSelectedAreaDescription());
    toggleRow(behavior, rememberLastArea, QStringLiteral("rectangle.dashed"), rememberLastAreaTitle(),
              rememberLastAreaDescription());

    QWidget* controls = addSection(recordingControlsSection());
    toggleRow(controls, hoverBarVisible, QStringLiteral("menubar.rectangle"), hoverBarVisibleTitle(),
              hoverBarVisibleDescription());
    toggleRow(controls, showTimeOnMenuBar, QStringLiteral("timer"), menuBarTimeTitle(),
              menuBarTimeDescription());

    buildMouseHighlight();
    buildKeystrokeOverlay();
    buildAudio();
}

// Adds a slider whose description spells out the current value. The text is made by describe, once
// while building and again whenever the setting's key changes. The numeric arguments are in the
// setting's own unit: an opacity from 0.2 to 1.0 with a step of 0.05 spans 16 steps.
QSlider* CaptureSettingsView::sliderRow(QWidget* section, const Setting<double>& setting, double lower,
                                        double upper, double step, double resolution, const QString& icon,
                                        const QString& title,
                                        const std::function<QString(double)>& describe) {
    UserDefaults& defaults = *m_deps.defaults;
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setFixedWidth(140);
    // The binding has to exist before the row, since the row's first description is made from
    // binding->value().
    auto* binding = new SteppedDoubleSliderBinding(defaults, setting, lower, upper, step, resolution, slider);
    auto* row = new SettingRow(icon, title, describe(binding->value()), std::nullopt, slider);
    SettingsForm::addRow(section, row);
    // The description echoes what is stored, also a value stored elsewhere or outside the range.
    connect(&defaults, &UserDefaults::valueChanged, row,
            [binding, row, setting, describe](const QString& changed) {
                // valueChanged reports changes of other keys as well, so they are filtered out
                // here. The setting and describe are captured as copies because the lambda
                // outlives this call, and the row is the context object, so the connection ends
                // with it.
                if (setting.isKey(changed))
                    row->setDescription(describe(binding->value()));
            });
    return slider;
}

void CaptureSettingsView::buildMouseHighlight() {
    using namespace L10n::PreferencesCapture;
    UserDefaults& defaults = *m_deps.defaults;
    QWidget* section = addSection(mouseHighlightSection());
    // Steps of 2 from 30 land on whole numbers, so the description needs no decimals; the duration
    // below moves by 0.1 and is shown with one.
    sliderRow(section, mouseHighlightSize, 30, 100, 2, 1, QStringLiteral("cursorarrow.click.2"),
              highlightSizeTitle(),
              [](double v) { return highlightSizeDescription(SettingValueText::wholeNumber(v)); });
    sliderRow(section, mouseHighlightAnimationDuration, 0.3, 2.0, 0.1, 0.01, QStringLiteral("timer"),
              animationDurationTitle(),
              [](double v) { return animationDurationDescription(SettingValueText::oneDecimal(v)); });

    auto* ripples = new QComboBox;
    ripples->setFixedWidth(80);
    ValuePickerSettingBinding::Entries counts;
    // The counter is a qint64 so that the entries carry that integer type in their QVariant. This
    // gives five entries, titled "1" to "5".
    for (qint64 n = 1; n <= 5; ++n)
        counts.append({QString::number(n), n});
    new ValuePickerSettingBinding(defaults, mouseHighlightRippleCount, counts, {}, ripples);
    SettingsForm::addRow(section, new SettingRow(QStringLiteral("circle.grid.3x3"), rippleCountTitle(),
                                                 rippleCountDescription(), std::nullopt, ripples));

    auto* well = new QPushButton;
    well->setFixedWidth(60);
    paintWell(well, ZelkConfigurationColor::storedMouseHighlightColor(defaults));
    SettingsForm::addRow(section, new SettingRow(QStringLiteral("paintpalette"), highlightColorTitle(),
                                                 highlightColorDescription(), std::nullopt, well));
    connect(well, &QPushButton::clicked, this, [this, well] {
        // The color chooser is an optional dependency; without it a click does nothing.
        if (!m_deps.chooseColor)
            return;
        // The answer comes through a callback that may run after the pane has been closed. The
        // QPointer turns null when the button is destroyed, and the callback holds no pointer to
        // the pane itself.
        QPointer<QPushButton> alive(well);
        m_deps.chooseColor(ZelkConfigurationColor::storedMouseHighlightColor(*m_deps.defaults), this,
                           [alive, defaults = m_deps.defaults](const QColor& picked) {
                               // With the button gone or an invalid color, the stored color stays
                               // as it was.
                               if (!alive || !picked.isValid())
                                   return;
                               // Opacity has its own slider and key, so alpha is dropped from the
                               // color: a half-transparent red is stored as full red.
                               QColor opaque = picked.toRgb();
                               opaque.setAlpha(255);
                               // Only the store is written; the swatch is repainted by the
                               // listener below, so it shows the stored color wherever the change
                               // came from.
                               mouseHighlightColor.write(*defaults,
                                                         ZelkConfigurationColor::hexString(opaque));
                           });
    });
    // Capturing defaults by reference refers to the store itself, not to the local name, so it
    // stays valid after this method returns as long as the store lives. The button is the context,
    // which ends the connection with it.
    connect(&defaults, &UserDefaults::valueChanged, well, [&defaults, well](const QString& key) {
        if (mouseHighlightColor.isKey(key))
            paintWell(well, ZelkConfigurationColor::storedMouseHighlightColor(defaults));
    });

    sliderRow(section, mouseHighlightOpacity, 0.2, 1.0, 0.05, 0.01, QStringLiteral("circle.lefthalf.filled"),
              opacityTitle(), [](double v) { return opacityDescription(SettingValueText::percent(v)); });
    connect(addTrailingButton(section, L10n::Common::resetToDefault()), &QPushButton::clicked, this,
            &CaptureSettingsView::resetMouseHighlightDefaults);
}

void CaptureSettingsView::buildKeystrokeOverlay() {
    using namespace L10n::PreferencesCapture;
    UserDefaults& defaults = *m_deps.defaults;
    QWidget* section = addSection(keystrokeOverlaySection());
    sliderRow(section, keystrokeFontSize, 12, 32, 1, 1, QStringLiteral("textformat.size"), fontSizeTitle(),
              [](double v) { return fontSizeDescription(SettingValueText::wholeNumber(v)); });
    auto* position = new QComboBox;
    SettingsForm::fitPicker(position, 140);
    // The second member of each pair is the stored text, the first only its title. Changing a
    // stored text would leave choices saved earlier without a matching entry.
    const ValuePickerSettingBinding::Entries positions{
        {L10n::KeystrokePosition::bottomCenter(), QStringLiteral("bottomCenter")},
        {L10n::KeystrokePosition::bottomLeft(), QStringLiteral("bottomLeft")},
        {L10n::KeystrokePosition::bottomRight(), QStringLiteral("bottomRight")},
        {L10n::KeystrokePosition::topCenter(), QStringLiteral("topCenter")},
        {L10n::KeystrokePosition::topLeft(), QStringLiteral("topLeft")},
        {L10n::KeystrokePosition::topRight(), QStringLiteral("topRight")}};
    new ValuePickerSettingBinding(defaults, keystrokePosition, positions, {}, position);
    SettingsForm::addRow(section,
                         new SettingRow(QStringLiteral("square.and.arrow.down.on.square"), positionTitle(),
                                        positionDescription(), std::nullopt, position));
    sliderRow(section, keystrokeDisplayDuration, 0.5, 5.0, 0.5, 0.01, QStringLiteral("clock"),
              displayDurationTitle(),
              [](double v) { return displayDurationDescription(SettingValueText::oneDecimal(v)); });
    connect(addTrailingButton(section, L10n::Common::resetToDefault()), &QPushButton::clicked, this,
            &CaptureSettingsView::resetKeystrokeDefaults);
}

// Works on the store alone and leaves the controls to follow it. The sizes, times, opacity and
// ripple count are written out as explicit defaults, whereas the color's key is removed, so
// storedMouseHighlightColor then decides what an absent color looks like.
void CaptureSettingsView::resetMouseHighlightDefaults() {
    UserDefaults& d = *m_deps.defaults;
    for (const Setting<double>* s :
         {&mouseHighlightSize, &mouseHighlightAnimationDuration, &mouseHighlightOpacity})
        s->write(d, s->defaultValue);
    mouseHighlightRippleCount.write(d, mouseHighlightRippleCount.defaultValue);
    mouseHighlightColor.remove(d);
}

// Writes the three defaults into the store; the position gets its value from fallback(), the other
// two from defaultValue.
void CaptureSettingsView::resetKeystrokeDefaults() {
    UserDefaults& d = *m_deps.defaults;
    keystrokeFontSize.write(d, keystrokeFontSize.defaultValue);
    keystrokePosition.write(d, keystrokePosition.fallback());
    keystrokeDisplayDuration.write(d, keystrokeDisplayDuration.defaultValue);
}

void CaptureSettingsView::buildAudio() {
    using namespace L10n::PreferencesCapture;
    UserDefaults& defaults = *m_deps.defaults;
    QWidget* section = addSection(audioSection());
    toggleRow(section, captureAudio, QStringLiteral("speaker.wave.3.fill"), systemAudioTitle(),
              systemAudioDescription());
    // The sound server has no permission to ask for: switching it on stores true at once.
    toggleRow(section, captureMicrophone, QStringLiteral("mic.fill"), L10n::Onboarding::microphone(),
              microphoneDescription());
    auto* input = new QComboBox;
    SettingsForm::fitPicker(input, 220, 320);
    // Starts without entries; the call at the end of this method fills them in, and each accepted
    // device listing replaces them. That is why this binding is kept in a member while the other
    // pickers' bindings are not. The title function ignores its argument: whatever value it is
    // asked about is worded as unavailable.
    m_microphonePicker = new ValuePickerSettingBinding(
        defaults, RecordingSettings::microphoneDeviceID, {},
        [](const QVariant&) { return L10n::Microphone::unavailable(); }, input);
    SettingsForm::addRow(section, new SettingRow(QStringLiteral("mic.badge.plus"), microphoneInputTitle(),
                                                 microphoneInputDescription(), std::nullopt, input));
    updateMicrophonePicker();
}

// Rebuilds the picker's entries from m_microphoneDevices. A listing can arrive before buildAudio
// has made the picker; it is then just kept in the member, and the call at the end of buildAudio
// shows it.
void CaptureSettingsView::updateMicrophonePicker() {
    if (!m_microphonePicker)
        return;
    ValuePickerSettingBinding::Entries entries;
    // Until the sound server answers, the system default stands alone.
    const std::vector<RecordingMicrophoneDevice> devices =
        m_microphoneDevices.empty() ? std::vector{RecordingMicrophoneDevice::systemDefault()}
                                    : m_microphoneDevices;
    // The name is shown and the device id is the entry's value. An empty listing is treated like
    // no answer yet, so the picker gets at least the system default.
    for (const RecordingMicrophoneDevice& device : devices)
        entries.append({device.displayName(), device.id});
    m_microphonePicker->setEntries(entries);
}

// Lists the input devices on a worker thread, then updates the picker and tells listeners.
// Overlapping calls are allowed: only the newest one may deliver its result.
QCoro::Task<void> CaptureSettingsView::refreshMicrophoneDevices() {
    if (!m_deps.audio)
        co_return;
    QPointer<CaptureSettingsView> self(this);
    // Numbers this call. If calls 1 and 2 overlap and 1 finishes last, the counter already stands
    // at 2 and the older list is dropped.
    const int request = ++m_microphoneRequest;
    // The pointer and the selected id are copied into locals so that the worker never touches the
    // pane, which may be destroyed meanwhile. The AudioCapture object itself must outlive the
    // listing.
    AudioCapture* audio = m_deps.audio;
    const std::optional<QString> selected = RecordingSettings::microphoneDeviceID.stored(*m_deps.defaults);
    // The sound server answers on its own thread; the pane must not wait for it.
    auto listing = QtConcurrent::run(
        [audio, selected] { return RecordingMicrophoneDeviceProvider::availableDevices(*audio, selected); });
    std::vector<RecordingMicrophoneDevice> devices = co_await listing;
    // The pane may be gone after the wait, so self is tested first; the short circuit keeps
    // m_microphoneRequest from being read through a dead object.
    if (!self || request != m_microphoneRequest)
        co_return;
    // The list and the picker are updated before the signal, so a receiver finds the new devices
    // in place.
    m_microphoneDevices = std::move(devices);
    updateMicrophonePicker();
    Q_EMIT microphoneDevicesChanged();
}

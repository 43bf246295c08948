/*
 * Runs the recording cycle of a shortcut row: a click on the keycap starts the key capture, and
 * the captured keys come back through handleKey, which ends the recording, clears the value or
 * passes the key to the subclass. The recording flag and the optional switch state are kept here
 * and reach the screen through the subclass's refresh(). addControls has to run before showState,
 * which uses the keycap and reset buttons without a null check.
 */
#include "KeyRecorderRow.h"

#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/ShortcutRecorder.h"
#include "ShortcutKeyCapture.h"
#include "ShortcutRecordingSuppression.h"
#include "ShortcutValidationHighlight.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>

KeyRecorderRow::KeyRecorderRow(ModifierDomain domain, ShortcutRecordingSuppression* suppression,
                               std::optional<bool> enabled, QWidget* parent)
    : QWidget(parent), m_enabled(enabled) {
    // The row is passed as parent so that the capture can find the window whose deactivation ends
    // the recording.
    m_capture = new ShortcutKeyCapture(
        domain, suppression ? suppression : ShortcutRecordingSuppression::shared(),
        [this](const KeyEvent& e) { handleKey(e); }, this);
    m_capture->setOnInterrupted([this] { stopRecording(); });
}

KeyRecorderRow::~KeyRecorderRow() {
    // The row's own state is gone by now: end the capture without showing anything.
    m_isRecording = false;
    m_capture->stop();
}

void KeyRecorderRow::addControls(QHBoxLayout* row, const QString& title,
                                 const std::optional<ShortcutValidationIssue>& issue,
                                 std::function<void(bool)> onEnabledChanged) {
    m_button = new ShortcutKeycapButton(this);
    connect(m_button, &QAbstractButton::clicked, this, [this] { startRecording(); });
    row->addWidget(m_button);
    m_highlight = new ShortcutValidationHighlight(m_button, issue);

    m_reset = new ShortcutResetButton(this);
    connect(m_reset, &QAbstractButton::clicked, this, [this] { resetToDefault(); });
    row->addWidget(m_reset);
    nameRecorderControls(m_button, m_reset, title);

    // Without a switch, the caption and toggle pointers stay null, so later code tests them before
    // use.
    if (!m_enabled)
        return;
    const RecorderSwitch control =
        addRecorderSwitch(row, this, *m_enabled, L10n::ShortcutRecorder::switchNamed(title),
                          [this, onEnabledChanged = std::move(onEnabledChanged)](bool on) {
                              // The row is updated first, so the callback runs with the new state
                              // in place and, after switching off, with the recording ended.
                              setSwitchState(on);
                              if (onEnabledChanged)
                                  onEnabledChanged(on);
                          });
    m_switchCaption = control.caption;
    m_toggle = control.toggle;
}

void KeyRecorderRow::showState(const ShortcutKeycapButton::Label& label, bool differsFromDefault) {
    m_button->setLabel(label);
    m_button->setRecording(m_isRecording);
    const bool editable = isInteractionEnabled();
    m_button->setEnabled(editable);
    m_button->setToolTip(editable ? L10n::ShortcutRecorder::clickToRecord()
                                  : L10n::ShortcutRecorder::turnOnToEdit());
    m_reset->setEnabled(editable && !m_isRecording && differsFromDefault);
    if (m_switchCaption)
        m_switchCaption->setText(editable ? L10n::Common::on() : L10n::Common::off());
    setRecorderRowOpacity(this, rowOpacity());
}

void KeyRecorderRow::setSwitchState(bool on) {
    if (!m_enabled)
        return;
    m_enabled = on;
    if (m_toggle && m_toggle->isChecked() != on) {
        // Signals are blocked so that a change made by code neither re-enters this method nor
        // reaches onEnabledChanged. After a user's click the box already matches and this branch
        // is skipped.
        const QSignalBlocker blocker(m_toggle);
        m_toggle->setChecked(on);
    }
    if (!on)
        stopRecording();
    refresh();
}

void KeyRecorderRow::startRecording() {
    if (m_isRecording || !isInteractionEnabled())
        return;
    m_isRecording = true;
    m_capture->start();
    refresh();
}

void KeyRecorderRow::stopRecording() {
    m_isRecording = false;
    m_capture->stop();
    refresh();
}

void KeyRecorderRow::handleKey(const KeyEvent& event) {
    // Escape is tested by key code alone, so it ends the recording with modifiers held too and
    // cannot be recorded.
    if (ShortcutKeyCapture::isEscape(event)) {
        stopRecording();
        return;
    }
    if (ShortcutKeyCapture::isClearKey(event)) {
        // Clearing comes before stopping, so the refresh in stopRecording already runs on the
        // cleared value.
        clear();
        stopRecording();
        return;
    }
    // A key that record() turns down leaves the recording open for another try.
    if (record(event))
        stopRecording();
}

void KeyRecorderRow::hideEvent(QHideEvent* event) {
    // Qt still reports a widget as visible when its window is merely minimised, so only a real
    // hide stops the recording here.
    if (!isVisible())
        stopRecording();
    QWidget::hideEvent(event);
}

#include "CaptureOverlayShortcutRecorderRow.h"

#include "Shared/Components/ShortcutControlStyle.h"
#include "Shared/Components/ShortcutKeyCapture.h"
#include "Shared/Components/ShortcutRecorderControls.h"
#include "Shared/Components/ShortcutRecordingSuppression.h"
#include "Shared/Components/ShortcutValidationHighlight.h"
#include "Shared/Localization/L10n.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace S = ShortcutControlStyle;

CaptureOverlayShortcutRecorderRow::CaptureOverlayShortcutRecorderRow(Inputs inputs, QWidget* parent)
    : QWidget(parent), m_in(std::move(inputs)) {
    if (!m_in.suppression)
        m_in.suppression = ShortcutRecordingSuppression::shared();
    // The overlay reads its keys as the global shortcuts read theirs.
    m_capture = new ShortcutKeyCapture(
        ModifierDomain::systemWide, m_in.suppression, [this](const KeyEvent& e) { handleKey(e); }, this);
    m_capture->setOnInterrupted([this] { stopRecording(); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    auto* icon = new QLabel(this);
    icon->setFixedWidth(28);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(S::symbolPixmap(QStringLiteral("macwindow"), 22, S::secondary(palette())));
    row->addWidget(icon);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* label = new QLabel(m_in.label, this);
    label->setFont(S::font(13, QFont::Medium));
    texts->addWidget(label);
    auto* description = new QLabel(m_in.description, this);
    description->setFont(S::font(11));
    description->setWordWrap(true);
    QPalette p = description->palette();
    p.setColor(QPalette::WindowText, S::secondary(palette()));
    description->setPalette(p);
    texts->addWidget(description);
    row->addLayout(texts, 1);

    m_button = new ShortcutKeycapButton(this);
    connect(m_button, &QAbstractButton::clicked, this, [this] { startRecording(); });
    row->addWidget(m_button);
    m_highlight = new ShortcutValidationHighlight(m_button, m_in.validationIssue);
    m_reset = new ShortcutResetButton(this);
    connect(m_reset, &QAbstractButton::clicked, this, [this] { resetToDefault(); });
    row->addWidget(m_reset);
    nameRecorderControls(m_button, m_reset, m_in.label);
    const RecorderSwitch control = addRecorderSwitch(
        row, this, m_in.isEnabled, L10n::ShortcutRecorder::switchNamed(m_in.label), [this](bool on) {
            setSwitchState(on);
            if (m_in.onEnabledChanged)
                m_in.onEnabledChanged(on);
        });
    m_switchCaption = control.caption;
    m_toggle = control.toggle;
    refresh();
}

CaptureOverlayShortcutRecorderRow::~CaptureOverlayShortcutRecorderRow() {
    stopRecording();
}

void CaptureOverlayShortcutRecorderRow::refresh() {
    ShortcutKeycapButton::Label label;
    if (m_isRecording)
        label = {ShortcutKeycapButton::Label::Kind::prompt, L10n::ShortcutRecorder::pressKeys(), {}, 100};
    else if (m_in.shortcut)
        label = {ShortcutKeycapButton::Label::Kind::keycaps, {}, m_in.shortcut->displayParts(), 0};
    else
        label = {
            ShortcutKeycapButton::Label::Kind::placeholder, L10n::PreferencesShortcuts::setKey(), {}, 72};
    m_button->setLabel(label);
    m_button->setRecording(m_isRecording);
    m_button->setEnabled(m_in.isEnabled);
    m_button->setToolTip(m_in.isEnabled ? L10n::ShortcutRecorder::clickToRecord()
                                        : L10n::ShortcutRecorder::turnOnToEdit());
    m_reset->setEnabled(m_in.isEnabled && !m_isRecording && m_in.shortcut != m_in.defaultShortcut);
    m_switchCaption->setText(m_in.isEnabled ? L10n::Common::on() : L10n::Common::off());
    setRecorderRowOpacity(this, rowOpacity());
}

void CaptureOverlayShortcutRecorderRow::setShortcut(std::optional<CaptureOverlayShortcut> shortcut) {
    m_in.shortcut = shortcut;
    refresh();
}

void CaptureOverlayShortcutRecorderRow::setSwitchState(bool on) {
    m_in.isEnabled = on;
    if (m_toggle->isChecked() != on) {
        const QSignalBlocker blocker(m_toggle);
        m_toggle->setChecked(on);
    }
    if (!on)
        stopRecording();
    refresh();
}

void CaptureOverlayShortcutRecorderRow::setValidationIssue(std::optional<ShortcutValidationIssue> issue) {
    m_in.validationIssue = issue;
    m_highlight->setIssue(issue);
}

void CaptureOverlayShortcutRecorderRow::startRecording() {
    if (m_isRecording || !m_in.isEnabled)
        return;
    m_isRecording = true;
    m_capture->start();
    refresh();
}

void CaptureOverlayShortcutRecorderRow::stopRecording() {
    m_isRecording = false;
    m_capture->stop();
    refresh();
}

void CaptureOverlayShortcutRecorderRow::resetToDefault() {
    if (m_in.onShortcutChanged && m_in.onShortcutChanged(m_in.defaultShortcut))
        setShortcut(m_in.defaultShortcut);
}

void CaptureOverlayShortcutRecorderRow::handleKey(const KeyEvent& event) {
    if (ShortcutKeyCapture::isEscape(event)) {
        stopRecording();
        return;
    }
    if (ShortcutKeyCapture::isClearKey(event)) {
        if (m_in.onShortcutChanged)
            m_in.onShortcutChanged(std::nullopt);
        stopRecording();
        return;
    }
    const auto recorded = CaptureOverlayShortcut::fromEvent(event);
    // A refused key is not taken and the row keeps listening.
    if (recorded && m_in.onShortcutChanged && m_in.onShortcutChanged(recorded)) {
        setShortcut(recorded);
        stopRecording();
    }
}

void CaptureOverlayShortcutRecorderRow::hideEvent(QHideEvent* event) {
    if (!isVisible())
        stopRecording();
    QWidget::hideEvent(event);
}

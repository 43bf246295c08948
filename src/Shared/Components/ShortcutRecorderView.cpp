#include "ShortcutRecorderView.h"

#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/PreferencesShortcuts.h"
#include "Shared/Localization/Texts/ShortcutRecorder.h"
#include "ShortcutControlStyle.h"
#include "ShortcutKeyCapture.h"
#include "ShortcutRecorderControls.h"
#include "ShortcutRecordingSuppression.h"
#include "ShortcutValidationHighlight.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace S = ShortcutControlStyle;

ShortcutRecorderView::ShortcutRecorderView(Inputs inputs, QWidget* parent)
    : QWidget(parent), m_in(std::move(inputs)) {
    if (!m_in.suppression)
        m_in.suppression = ShortcutRecordingSuppression::shared();
    m_capture = new ShortcutKeyCapture(
        m_in.domain, m_in.suppression, [this](const KeyEvent& e) { handleKey(e); }, this);
    m_capture->setOnInterrupted([this] { stopRecording(); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);

    auto* icon = new QLabel(this);
    icon->setFixedWidth(28);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(S::symbolPixmap(m_in.icon, 20, S::secondary(palette())));
    row->addWidget(icon);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* label = new QLabel(m_in.label, this);
    label->setFont(S::font(13, QFont::Medium));
    texts->addWidget(label);
    auto secondaryLabel = [this](const QString& text, double size) {
        auto* l = new QLabel(text, this);
        l->setFont(S::font(size));
        // Long descriptions wrap rather than widen the pane.
        l->setWordWrap(true);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, S::secondary(palette()));
        l->setPalette(p);
        return l;
    };
    if (!m_in.description.isEmpty())
        texts->addWidget(secondaryLabel(m_in.description, 11));
    if (m_in.footnote)
        texts->addWidget(secondaryLabel(*m_in.footnote, 10));
    // The texts take the free width, so a wrapping description uses all of it.
    row->addLayout(texts, 1);

    m_button = new ShortcutKeycapButton(this);
    connect(m_button, &QAbstractButton::clicked, this, [this] { startRecording(); });
    row->addWidget(m_button);
    m_highlight = new ShortcutValidationHighlight(m_button, m_in.validationIssue);

    m_reset = new ShortcutResetButton(this);
    connect(m_reset, &QAbstractButton::clicked, this, [this] { resetToDefault(); });
    row->addWidget(m_reset);
    nameRecorderControls(m_button, m_reset, m_in.label);

    if (m_in.isEnabled) {
        const RecorderSwitch control = addRecorderSwitch(
            row, this, *m_in.isEnabled, L10n::ShortcutRecorder::switchNamed(m_in.label), [this](bool on) {
                setSwitchState(on);
                if (m_in.onEnabledChanged)
                    m_in.onEnabledChanged(on);
            });
        m_switchCaption = control.caption;
        m_toggle = control.toggle;
    }
    refresh();
}

ShortcutRecorderView::~ShortcutRecorderView() {
    stopRecording();
}

void ShortcutRecorderView::refresh() {
    ShortcutKeycapButton::Label label;
    if (m_isRecording)
        label = {ShortcutKeycapButton::Label::Kind::prompt, L10n::ShortcutRecorder::pressKeys(), {}, 100};
    else if (m_in.shortcut)
        label = {ShortcutKeycapButton::Label::Kind::keycaps,
                 {},
                 m_in.keyForm ? m_in.keyForm->displayParts(*m_in.shortcut)
                              : m_in.shortcut->displayParts(m_in.domain),
                 0};
    else if (m_in.keyForm)
        label = {ShortcutKeycapButton::Label::Kind::placeholder,
                 m_in.keyForm->placeholder,
                 {},
                 m_in.keyForm->placeholderMinWidth};
    else
        label = {ShortcutKeycapButton::Label::Kind::placeholder,
                 L10n::PreferencesShortcuts::setShortcut(),
                 {},
                 104};
    m_button->setLabel(label);
    m_button->setRecording(m_isRecording);
    const bool editable = isInteractionEnabled();
    m_button->setEnabled(editable);
    m_button->setToolTip(editable ? L10n::ShortcutRecorder::clickToRecord()
                                  : L10n::ShortcutRecorder::turnOnToEdit());
    m_reset->setEnabled(editable && !m_isRecording && m_in.shortcut != m_in.defaultShortcut);
    if (m_switchCaption)
        m_switchCaption->setText(editable ? L10n::Common::on() : L10n::Common::off());
    setRecorderRowOpacity(this, rowOpacity());
}

void ShortcutRecorderView::setShortcut(std::optional<ShortcutConfig> shortcut) {
    m_in.shortcut = shortcut;
    refresh();
}

void ShortcutRecorderView::setSwitchState(bool on) {
    if (!m_in.isEnabled)
        return;
    m_in.isEnabled = on;
    if (m_toggle && m_toggle->isChecked() != on) {
        const QSignalBlocker blocker(m_toggle);
        m_toggle->setChecked(on);
    }
    if (!on)
        stopRecording();
    refresh();
}

void ShortcutRecorderView::setValidationIssue(std::optional<ShortcutValidationIssue> issue) {
    m_in.validationIssue = issue;
    m_highlight->setIssue(issue);
}

void ShortcutRecorderView::startRecording() {
    if (m_isRecording || !isInteractionEnabled())
        return;
    m_isRecording = true;
    m_capture->start();
    refresh();
}

void ShortcutRecorderView::stopRecording() {
    m_isRecording = false;
    m_capture->stop();
    refresh();
}

void ShortcutRecorderView::resetToDefault() {
    if (m_in.onShortcutChanged && m_in.onShortcutChanged(m_in.defaultShortcut))
        setShortcut(m_in.defaultShortcut);
}

void ShortcutRecorderView::handleKey(const KeyEvent& event) {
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
    if (m_in.keyForm) {
        // A refused key is not taken and the row keeps listening.
        const auto recorded = m_in.keyForm->record(event);
        if (recorded && m_in.onShortcutChanged && m_in.onShortcutChanged(recorded)) {
            setShortcut(recorded);
            stopRecording();
        }
        return;
    }
    if (const auto recorded = ShortcutConfig::fromEvent(event)) {
        if (m_in.onShortcutChanged)
            m_in.onShortcutChanged(recorded);
        stopRecording();
    }
}

void ShortcutRecorderView::hideEvent(QHideEvent* event) {
    // Leaving the screen ends a recording, so no monitor or suspension stays behind.
    if (!isVisible())
        stopRecording();
    QWidget::hideEvent(event);
}

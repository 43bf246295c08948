/*
 * Builds a settings row from an icon, texts and key-cap controls, and turns key presses into a
 * shortcut that the owner takes or refuses. A press reaches record, which converts it and hands
 * the result to onShortcutChanged. A taken value lands in m_in.shortcut through setShortcut, and
 * refresh then derives the button's label from it. The setters write m_in before they update the
 * controls, because refresh reads its state from there.
 */
#include "ShortcutRecorderView.h"

#include "Shared/Localization/Texts/PreferencesShortcuts.h"
#include "Shared/Localization/Texts/ShortcutRecorder.h"
#include "ShortcutControlStyle.h"
#include "ShortcutValidationHighlight.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace S = ShortcutControlStyle;

// The base class is initialized first, so it reads inputs before they are moved into m_in. The
// body must use m_in.
ShortcutRecorderView::ShortcutRecorderView(Inputs inputs, QWidget* parent)
    : KeyRecorderRow(inputs.domain, inputs.suppression, inputs.isEnabled, parent), m_in(std::move(inputs)) {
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
    // A long title (German, French) wraps too: the row's controls stay inside the pane.
    label->setWordWrap(true);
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

    addControls(row, m_in.label, m_in.validationIssue, m_in.onEnabledChanged);
    // refresh is virtual and reads m_in, so it runs here: a call from the base constructor would
    // not reach this override.
    refresh();
}

// Recording wins over a stored shortcut, and a shortcut over the placeholder.
void ShortcutRecorderView::refresh() {
    ShortcutKeycapButton::Label label;
    if (isRecording())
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
    // Two empty optionals compare equal: a row with neither shortcut nor default counts as
    // unchanged, a cleared row with a default as changed.
    showState(label, m_in.shortcut != m_in.defaultShortcut);
}

void ShortcutRecorderView::setShortcut(std::optional<ShortcutConfig> shortcut) {
    m_in.shortcut = shortcut;
    refresh();
}

void ShortcutRecorderView::setValidationIssue(const std::optional<ShortcutValidationIssue>& issue) {
    m_in.validationIssue = issue;
    highlight()->setIssue(issue);
}

// Without a callback, or when the owner answers false, the shown value stays.
void ShortcutRecorderView::resetToDefault() {
    if (m_in.onShortcutChanged && m_in.onShortcutChanged(m_in.defaultShortcut))
        setShortcut(m_in.defaultShortcut);
}

// The answer is not used: the row keeps its value until the owner calls setShortcut.
void ShortcutRecorderView::clear() {
    if (m_in.onShortcutChanged)
        m_in.onShortcutChanged(std::nullopt);
}

bool ShortcutRecorderView::record(const KeyEvent& event) {
    if (m_in.keyForm) {
        // A refused key is not taken and the row keeps listening.
        const auto recorded = m_in.keyForm->record(event);
        if (!recorded || !m_in.onShortcutChanged || !m_in.onShortcutChanged(recorded))
            return false;
        setShortcut(recorded);
        return true;
    }
    // Unlike the keyForm path, this one returns true even when the owner refuses, and leaves
    // storing the value to the owner's call of setShortcut.
    const auto recorded = ShortcutConfig::fromEvent(event);
    if (!recorded)
        return false;
    if (m_in.onShortcutChanged)
        m_in.onShortcutChanged(recorded);
    return true;
}

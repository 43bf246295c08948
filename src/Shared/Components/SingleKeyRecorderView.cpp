/*
 * Builds the settings row that records one character as a tool's key, with badges for where the
 * tool works and a note naming another tool on the same key. A key press goes through record,
 * which reduces it to one lower-case character and offers it to onChanged. The owner answers by
 * calling setShortcut, which stores the key and refreshes the row. refresh derives both the
 * button's label and the note from m_in, so a setter whose value affects either one must call it.
 */
#include "SingleKeyRecorderView.h"

#include "Shared/Localization/Texts/CaptureKind.h"
#include "Shared/Localization/Texts/PreferencesShortcuts.h"
#include "Shared/Localization/Texts/ShortcutRecorder.h"
#include "ShortcutControlStyle.h"
#include "ShortcutValidationHighlight.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace S = ShortcutControlStyle;

std::vector<AnnotationToolBadge> badges(AnnotationToolContext context) {
    const AnnotationToolBadge screenshot{L10n::CaptureKind::screenshot(), S::blue()};
    const AnnotationToolBadge recording{L10n::CaptureKind::recording(), S::orange()};
    switch (context) {
    case AnnotationToolContext::screenshotOnly:
        return {screenshot};
    case AnnotationToolContext::recordingOnly:
        return {recording};
    case AnnotationToolContext::both:
        return {screenshot, recording};
    }
    // Reached only by a value outside the enumerators; such a context gets no badges.
    return {};
}

namespace {

// A capsule badge: the label at 9, medium, in its colour on the colour at 0.15.
class BadgeLabel : public QWidget {
public:
    BadgeLabel(AnnotationToolBadge badge, QWidget* parent) : QWidget(parent), m_badge(std::move(badge)) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // Leaves 5 pixels at each side of the text and 1 above and below: a label 40 wide and 11 high
    // gives 50 by 13. The font must match the one in paintEvent, or the text no longer fits.
    QSize sizeHint() const override {
        const QFontMetrics m(S::font(9, QFont::Medium));
        return {m.horizontalAdvance(m_badge.label) + 10, m.height() + 2};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(S::withAlpha(m_badge.color, 0.15));
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.setPen(m_badge.color);
        p.setFont(S::font(9, QFont::Medium));
        p.drawText(rect(), Qt::AlignCenter, m_badge.label);
    }

private:
    AnnotationToolBadge m_badge;
};

} // namespace

// isEnabled is a plain bool here, so the base class always gets a value, whereas
// ShortcutRecorderView can pass nothing for a row without a switch.
SingleKeyRecorderView::SingleKeyRecorderView(Inputs inputs, QWidget* parent)
    : KeyRecorderRow(ModifierDomain::application, inputs.suppression, inputs.isEnabled, parent),
      m_in(std::move(inputs)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(12);
    auto* icon = new QLabel(this);
    icon->setFixedWidth(24);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(S::symbolPixmap(m_in.toolIcon, 18, S::secondary(palette())));
    row->addWidget(icon);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* name = new QLabel(m_in.toolName, this);
    name->setMinimumWidth(100);
    texts->addWidget(name);
    auto* badgeRow = new QHBoxLayout;
    badgeRow->setSpacing(4);
    for (const AnnotationToolBadge& badge : badges(m_in.context))
        badgeRow->addWidget(new BadgeLabel(badge, this));
    badgeRow->addStretch(1);
    texts->addLayout(badgeRow);
    row->addLayout(texts);
    row->addStretch(1);

    // Created before refresh runs, because refresh uses m_usedBy and the pointer has no value
    // until this line.
    m_usedBy = new QLabel(this);
    m_usedBy->setFont(S::font(11));
    QPalette usedPalette = m_usedBy->palette();
    usedPalette.setColor(QPalette::WindowText, S::orange());
    m_usedBy->setPalette(usedPalette);
    row->addWidget(m_usedBy);

    addControls(row, m_in.toolName, m_in.validationIssue, m_in.onEnabledChanged);
    refresh();
}

// The key is upper-cased for display only: a stored "a" reads as "A" while m_in keeps "a".
void SingleKeyRecorderView::refresh() {
    ShortcutKeycapButton::Label label;
    if (isRecording())
        label = {ShortcutKeycapButton::Label::Kind::prompt, QStringLiteral("..."), {}, 40};
    else if (m_in.shortcut)
        label = {ShortcutKeycapButton::Label::Kind::keycaps, {}, {m_in.shortcut->toUpper()}, 0};
    else
        label = {
            ShortcutKeycapButton::Label::Kind::placeholder, L10n::PreferencesShortcuts::setKey(), {}, 72};
    // A validation issue takes precedence over the note, and a row that is switched off shows
    // neither prompt nor cause to act on a conflict.
    const bool showUsedBy = isInteractionEnabled() && !m_in.validationIssue && m_in.conflictingToolName;
    m_usedBy->setVisible(showUsedBy);
    if (showUsedBy)
        m_usedBy->setText(QStringLiteral("\u26A0 ") +
                          L10n::ShortcutRecorder::usedBy(*m_in.conflictingToolName));
    showState(label, m_in.shortcut != m_in.defaultShortcut);
}

void SingleKeyRecorderView::setShortcut(std::optional<QString> key) {
    m_in.shortcut = std::move(key);
    refresh();
}

// The note depends on the issue too, so the row is refreshed after the highlight: clearing the
// issue can bring the note back.
void SingleKeyRecorderView::setValidationIssue(const std::optional<ShortcutValidationIssue>& issue) {
    m_in.validationIssue = issue;
    highlight()->setIssue(issue);
    refresh();
}

void SingleKeyRecorderView::setConflictingToolName(std::optional<QString> name) {
    m_in.conflictingToolName = std::move(name);
    refresh();
}

// A missing default is offered as nothing, so resetting such a row asks the owner to clear the
// key.
void SingleKeyRecorderView::resetToDefault() {
    if (m_in.onChanged && m_in.onChanged(m_in.defaultShortcut))
        setShortcut(m_in.defaultShortcut);
}

// The key stays on display until the owner feeds the cleared value back through setShortcut.
void SingleKeyRecorderView::clear() {
    if (m_in.onChanged)
        m_in.onChanged(std::nullopt);
}

// Lower-casing makes "A" and "a" the same key. Only the first UTF-16 unit counts, and it must be a
// letter, number, punctuation mark or symbol: "/" is taken, while a space or a control character
// returns false.
bool SingleKeyRecorderView::record(const KeyEvent& event) {
    const QString characters = event.charactersIgnoringModifiers.toLower();
    if (characters.isEmpty())
        return false;
    const QChar c = characters.at(0);
    if (!c.isLetterOrNumber() && !c.isPunct() && !c.isSymbol())
        return false;
    // The owner's answer is not used, so a usable character returns true even when it is refused.
    if (m_in.onChanged)
        m_in.onChanged(QString(c));
    return true;
}

/*
 * Builds the widgets of the shortcuts pane and keeps them equal to a ShortcutsPaneModel. The
 * constructor creates the model, builds the sections once and calls sync(); later every changed()
 * signal runs sync() again. Builders of editable rows fill them from the model, wire their
 * callbacks to its handlers, and register a closure that copies the current values back into the
 * row. An edit thus travels from row to model and returns to all rows through changed(), so no row
 * updates another directly. Card rows can be rebuilt later and keep their closures in a list of
 * their own.
 */
#include "ShortcutsSettingsView.h"

#include "CaptureOverlayShortcutRecorderRow.h"
#include "Features/Preferences/Components/SettingRow.h"
#include "Features/Preferences/Components/SettingsForm.h"
#include "Features/QuickAccess/Services/QuickAccessActionConfigurationStore.h"
#include "Features/QuickAccess/Services/QuickAccessActionShortcutStore.h"
#include "Features/Shortcuts/ShortcutValidationService.h"
#include "HistoryToggleModeShortcutStore.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Keyboard/VirtualKey.h"
#include "PreferencesGuideStep.h"
#include "ReadOnlyShortcutRow.h"
#include "Services/Annotation/AnnotateShortcutManager.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"
#include "Services/Shortcuts/SystemScreenshotShortcutManager.h"
#include "Shared/Components/ShortcutControlStyle.h"
#include "Shared/Components/ShortcutRecorderControls.h"
#include "Shared/Components/ShortcutRecorderView.h"
#include "Shared/Components/SingleKeyRecorderView.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/Onboarding.h"
#include "Shared/Localization/Texts/PreferencesHistory.h"
#include "Shared/Localization/Texts/PreferencesQuickAccess.h"
#include "Shared/Localization/Texts/PreferencesShortcuts.h"
#include "Shared/Localization/Texts/ShortcutOverlay.h"
#include "Shared/Localization/Texts/ShortcutRecorder.h"
#include "StoreShortcutOwners.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace S = ShortcutControlStyle;
using K = GlobalShortcutKind;

namespace {

// The description is a function pointer, not a string, so that the text is produced when a row is
// built, in the language in force then. The icon is a literal that globalRow() reads as Latin-1.
struct GlobalRowText {
    const char* icon;
    QString (*description)();
};

// Wraps a constant in a function, since GlobalRowText takes only a plain function pointer and some
// other descriptions are computed by a call.
QString fixedScrolling() {
    return ShortcutsPaneModel::scrollingCaptureDescription;
}
QString fixedCutout() {
    return ShortcutsPaneModel::objectCutoutDescription;
}
// The recommendation names the default's keys in the language's caps.
QString pauseResumeDescription() {
    // The text is composed on each call from the default's own key names, joined with a plus sign,
    // so it follows a change of the default without an edit here.
    return L10n::PreferencesShortcuts::pauseResumeRecordingDescription(
        ShortcutConfig::defaultPauseResumeRecording.displayParts(ModifierDomain::systemWide).join(u'+'));
}

// Maps a kind to its icon and description. The switch has no default label, which lets compilers
// that check enum switches warn when a new kind has no case.
GlobalRowText globalRowText(K kind) {
    namespace P = L10n::PreferencesShortcuts;
    switch (kind) {
    case K::fullscreen:
        return {"rectangle.dashed.and.paperclip", P::captureFullscreenDescription};
    case K::area:
        return {"rectangle.dashed", P::captureAreaDescription};
    case K::repeatArea:
        return {"arrow.clockwise", P::captureRepeatAreaDescription};
    case K::areaAnnotate:
        return {"pencil.and.scribble", P::captureAreaAnnotateDescription};
    case K::activeWindow:
        return {"macwindow", P::captureActiveWindowDescription};
    case K::scrollingCapture:
        return {"arrow.up.and.down", fixedScrolling};
    case K::objectCutout:
        return {"person.crop.rectangle", fixedCutout};
    case K::ocr:
        return {"text.viewfinder", P::captureTextDescription};
    case K::smartElement:
        return {"dot.viewfinder", P::smartElementCaptureDescription};
    case K::recording:
        return {"record.circle", P::recordVideoDescription};
    case K::pauseResumeRecording:
        return {"pause.circle", pauseResumeDescription};
    case K::togglePenRecording:
        return {"pencil.tip.crop.circle", P::togglePenRecordingDescription};
    case K::restartRecording:
        return {"arrow.counterclockwise.circle", P::restartRecordingDescription};
    case K::deleteRecording:
        return {"trash.circle", P::deleteRecordingDescription};
    case K::annotate:
        return {"pencil.and.scribble", P::openAnnotateDescription};
    case K::videoEditor:
        return {"film", P::openVideoEditorDescription};
    case K::cloudUploads:
        return {"icloud.and.arrow.up", P::cloudUploadsDescription};
    case K::shortcutList:
        return {"list.bullet.rectangle", P::shortcutListDescription};
    case K::history:
        return {"clock.arrow.circlepath", P::openHistoryDescription};
    }
    // Reached only by a value that matches no case. It gives the row a generic icon and some text,
    // so the function pointer is never null when globalRow() calls it.
    return {"keyboard", P::captureAreaDescription};
}

struct ActionRowText {
    const char* icon;
    QString (*description)();
};

// Stands in where an action has no description, so that the caller can call the pointer without a
// null check. The row then gets a null QString.
QString noDescription() {
    return {};
}

// The editor-action counterpart of globalRowText(): again no default label, and the last return
// keeps the pointer callable for a value without a case.
ActionRowText actionRowText(AnnotateActionShortcutKind kind) {
    namespace P = L10n::PreferencesShortcuts;
    switch (kind) {
    case AnnotateActionShortcutKind::copyAndClose:
        return {"doc.on.doc", P::copyAndCloseDescription};
    case AnnotateActionShortcutKind::toggleSidebar:
        return {"rectangle.on.rectangle", noDescription};
    case AnnotateActionShortcutKind::togglePin:
        return {"pin", P::togglePinDescription};
    case AnnotateActionShortcutKind::cloudUpload:
        return {"icloud.and.arrow.up", P::cloudUploadDescription};
    case AnnotateActionShortcutKind::autoRedactSensitiveData:
        return {"shield.lefthalf.filled", P::autoRedactSensitiveDataDescription};
    }
    return {"keyboard", noDescription};
}

// The label gets its own palette entry for the dimmed colour, computed from the palette it has at
// this moment. Word wrap lets long translations grow downwards instead of widening the pane.
QLabel* secondaryText(const QString& text, double size, QWidget* parent = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setFont(S::font(size));
    label->setWordWrap(true);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, S::secondary(p));
    label->setPalette(p);
    return label;
}

// Draws the refresh symbol at an angle. It is called for each frame of the spin and, with 0
// degrees, for the resting state.
QIcon refreshIcon(double degrees, const QColor& color) {
    const QPixmap base = S::symbolPixmap(QStringLiteral("arrow.triangle.2.circlepath"), 12, color);
    // The resting icon is the plain symbol, not resampled by a painter, so it stays as sharp as
    // the source.
    if (degrees == 0)
        return QIcon(base);
    // Turned about its centre, in a canvas of its own size, so the button does not move.
    QPixmap turned(base.size());
    // base.size() counts device pixels, while the painter below should work in logical units. For
    // a symbol of 12 by 12 logical units at ratio 2, the canvas is 24 by 24 pixels and the centre
    // is at 6, 6. Without this ratio the symbol would cover only a quarter of the canvas.
    turned.setDevicePixelRatio(base.devicePixelRatio());
    // A new QPixmap has undefined contents, so it must be cleared before a symbol with transparent
    // parts is drawn over it.
    turned.fill(Qt::transparent);
    QPainter painter(&turned);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF size = base.deviceIndependentSize();
    // Order matters: the painter applies the last transform to the coordinates first. The symbol's
    // centre moves to the origin, is rotated there, and moves back; a rotation without the two
    // shifts would swing the symbol about the top left corner.
    painter.translate(size.width() / 2, size.height() / 2);
    painter.rotate(degrees);
    painter.translate(-size.width() / 2, -size.height() / 2);
    painter.drawPixmap(0, 0, base);
    return QIcon(turned);
}

// A refresh button whose symbol turns while a re-check is pending.
QToolButton* refreshButton(bool withTitle) {
    auto* button = new QToolButton;
    button->setIcon(refreshIcon(0, S::primary(button->palette())));
    button->setAccessibleName(L10n::Common::refresh());
    if (withTitle) {
        button->setText(L10n::Common::refresh());
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    } else {
        button->setAutoRaise(true);
    }
    // The button is the parent, so the animation dies with it and sync() can find it among the
    // button's children.
    auto* spin = new QVariantAnimation(button);
    // sync() looks the animation up by this exact name and uses the result without a null check.
    // The two strings must change together.
    spin->setObjectName(QStringLiteral("refreshSpin"));
    spin->setStartValue(0.0);
    spin->setEndValue(360.0);
    spin->setDuration(800);
    // Loops until stopped, because the length of the wait is the model's affair. One turn takes
    // 800 ms, and 0 and 360 degrees look alike, so the loop has no visible jump.
    spin->setLoopCount(-1);
    QObject::connect(spin, &QVariantAnimation::valueChanged, button, [button](const QVariant& angle) {
        button->setIcon(refreshIcon(angle.toDouble(), S::primary(button->palette())));
    });
    return button;
}

// The fixed keys of the editor, in the Linux names of its own windows.
QStringList editorKeys(std::uint32_t keyCode, std::uint32_t modifiers) {
    return ShortcutConfig{keyCode, modifiers}.displayParts(ModifierDomain::application);
}

// Keeps "no key" distinct from a text: an empty optional stays empty instead of becoming an empty
// string.
std::optional<QString> keyText(const std::optional<QChar>& key) {
    return key ? std::optional(QString(*key)) : std::nullopt;
}

} // namespace

// The model is created in the initialiser list because the builders read it at once. The closing
// sync() is needed as well: build() leaves the section visibility, the master checkboxes and the
// card rows to it, and no changed() signal need arrive before the pane is shown.
ShortcutsSettingsView::ShortcutsSettingsView(ShortcutsPaneModel::Dependencies deps, QWidget* parent)
    : QWidget(parent), m_model(new ShortcutsPaneModel(std::move(deps), this)) {
    build();
    connect(m_model, &ShortcutsPaneModel::changed, this, &ShortcutsSettingsView::sync);
    connect(m_model, &ShortcutsPaneModel::disableConfirmationRequested, this,
            &ShortcutsSettingsView::askToDisable);
    sync();
}

ShortcutsSettingsView::~ShortcutsSettingsView() = default;

// Wires the pane to the shared managers and returns it without a parent, so the caller has to
// place it in a widget tree or delete it.
ShortcutsSettingsView*
ShortcutsSettingsView::makeStandard(StoreShortcutOwners::Dependencies stores,
                                    std::function<void(std::optional<ShortcutConfig>)> setOpenEditorShortcut,
                                    std::function<void(bool)> setOpenEditorEnabled) {
    // Takes a copy of stores, which is moved from only further down. Moving it here would leave
    // the model with an emptied set, while both must work on the same stores.
    auto owners = std::make_shared<StoreShortcutOwners>(stores);
    // The validator is built on a reference to *owners, so the owners must outlive it.
    auto validator = std::make_shared<ShortcutValidationService>(KeyboardShortcutManager::shared(), *owners,
                                                                 &SystemScreenshotShortcutManager::shared());
    ShortcutsPaneModel::Dependencies deps;
    deps.globals = &KeyboardShortcutManager::shared();
    // The model receives a bare pointer that does not keep the validator alive.
    deps.validator = validator.get();
    deps.system = &SystemScreenshotShortcutManager::shared();
    deps.stores = std::move(stores);
    deps.setOpenEditorShortcut = std::move(setOpenEditorShortcut);
    deps.setOpenEditorShortcutEnabled = std::move(setOpenEditorEnabled);
    auto* view = new ShortcutsSettingsView(std::move(deps));
    // The local shared pointers end with this function, while the model goes on using the
    // validator and, through it, the owners. Both are therefore handed to the view.
    view->adopt(owners);
    view->adopt(validator);
    return view;
}

// Lays out the form with a reset bar beneath it, then adds the sections in the order of the calls.
// Runs once: a second run would add every section and every sync closure again.
void ShortcutsSettingsView::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_form = new SettingsForm(this);
    layout->addWidget(m_form, 1);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(20, 10, 20, 12);
    bar->addStretch(1);
    auto* resetAll = new QPushButton(L10n::PreferencesShortcuts::resetToDefaults(), this);
    resetAll->setAccessibleName(L10n::PreferencesShortcuts::resetToDefaults());
    // The lambda drops the bool that clicked() carries. With the model as context object, the
    // connection ends when the model is destroyed.
    connect(resetAll, &QPushButton::clicked, m_model, [this] { m_model->resetToDefaults(); });
    bar->addWidget(resetAll);
    layout->addLayout(bar);

    buildStatusSection();
    buildGlobalSection();
    buildCaptureSection();
    buildRecordingSection();
    buildToolsSection();
    buildHistorySection();
    buildQuickAccessSection();
    buildCardSection();
    buildAnnotateActionsSection();
    buildToolKeysSection();
    buildReferenceSection();
}

// A small secondary text used as a form row of its own. spaceAbove sets it off from the rows
// before it when it closes a section.
QWidget* ShortcutsSettingsView::caption(const QString& text, int spaceAbove) {
    auto* label = secondaryText(text, 11);
    label->setContentsMargins(0, spaceAbove, 0, 0);
    return label;
}

// Adds a section that disappears while shortcuts are switched off. An empty reset function gives a
// header without a reset button, as the reference section uses it. Rows go into the returned
// panel.
QWidget* ShortcutsSettingsView::addSection(const QString& title, std::function<void()> reset) {
    auto* header = new QWidget;
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(title, header);
    label->setFont(S::font(13, QFont::DemiBold));
    line->addWidget(label);
    line->addStretch(1);
    if (reset) {
        auto* button = new QToolButton(header);
        button->setText(L10n::Common::reset());
        // The visible text is the same on every section, so the accessible name includes the title
        // to tell the buttons apart.
        button->setAccessibleName(L10n::ShortcutRecorder::resetNamed(title));
        button->setAutoRaise(true);
        button->setFont(S::font(11));
        connect(button, &QToolButton::clicked, m_model, std::move(reset));
        line->addWidget(button);
    }
    QWidget* panel = m_form->addSection(header);
    // Header and panel are separate widgets of the form. Both must be listed, or sync() would hide
    // one and leave the other standing.
    m_switchedSections.push_back(header);
    m_switchedSections.push_back(panel);
    return panel;
}

// Builds both states of the system-shortcut check, conflict and no conflict, and leaves the choice
// to sync(). They go to m_form directly and not through addSection(), since their visibility
// depends on the conflict as well as on the master switch.
void ShortcutsSettingsView::buildStatusSection() {
    namespace P = L10n::PreferencesShortcuts;
    // Builds a section title whose icon and text share one colour, which marks the state: orange
    // for a conflict, green for none.
    const auto header = [](const QString& symbol, const QString& title, const QColor& color) {
        auto* w = new QWidget;
        auto* line = new QHBoxLayout(w);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto* icon = new QLabel(w);
        icon->setPixmap(S::symbolPixmap(symbol, 14, color));
        line->addWidget(icon);
        auto* label = new QLabel(title, w);
        label->setFont(S::font(13, QFont::DemiBold));
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, color);
        label->setPalette(p);
        line->addWidget(label);
        line->addStretch(1);
        return w;
    };
    const QColor green(52, 199, 89);

    // Overlap found.
    QWidget* conflictHeader =
        header(QStringLiteral("exclamationmark.circle.fill"), P::actionRequired(), S::orange());
    QWidget* conflictPanel = m_form->addSection(conflictHeader);
    auto* conflict = new QWidget;
    auto* stack = new QVBoxLayout(conflict);
    stack->setContentsMargins(0, 4, 0, 4);
    stack->setSpacing(12);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(10);
    auto* warn = new QLabel;
    warn->setPixmap(S::symbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), 18, S::orange()));
    titleLine->addWidget(warn, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(P::systemConflictTitle());
    title->setFont(S::font(13, QFont::DemiBold));
    title->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(secondaryText(P::systemConflictDescription(), 11));
    titleLine->addLayout(texts, 1);
    stack->addLayout(titleLine);
    auto* guide = new QFrame;
    // The name restricts the style sheet below to this frame. QLabel derives from QFrame, so a
    // bare QFrame selector would also paint a background and round corners behind every label
    // inside.
    guide->setObjectName(QStringLiteral("conflictGuide"));
    // HexArgb keeps the opacity in the colour text: 0.06 of 255 is about 15, written as 0f in
    // front of the colour digits. The default name format would drop it and give solid orange.
    guide->setStyleSheet(QStringLiteral("QFrame#conflictGuide { background: %1; border-radius: 8px; }")
                             .arg(S::withAlpha(S::orange(), 0.06).name(QColor::HexArgb)));
    auto* steps = new QVBoxLayout(guide);
    steps->setContentsMargins(10, 10, 10, 10);
    steps->setSpacing(6);
    auto* how = secondaryText(P::howToDisable(), 10);
    QFont howFont = S::font(10, QFont::DemiBold);
    howFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    // Replaces the font secondaryText() has just set; the size stays 10, and the weight and the
    // 0.8 pixel letter spacing make the line read as a small heading.
    how->setFont(howFont);
    steps->addWidget(how);
    steps->addWidget(new PreferencesGuideStep(QStringLiteral("1"), L10n::Onboarding::guideStep1()));
    steps->addWidget(new PreferencesGuideStep(QStringLiteral("2"), L10n::Onboarding::guideStep2()));
    steps->addWidget(new PreferencesGuideStep(QStringLiteral("3"), L10n::Onboarding::guideStep3()));
    stack->addWidget(guide);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* open = new QPushButton(S::symbol(QStringLiteral("gear")), P::openKeyboardShortcutsSettings());
    connect(open, &QPushButton::clicked, m_model, &ShortcutsPaneModel::openSystemScreenshotSettings);
    buttons->addWidget(open);
    auto* refresh = refreshButton(true);
    connect(refresh, &QToolButton::clicked, m_model, &ShortcutsPaneModel::refreshSystemConflict);
    // Both refresh buttons are listed, including the one in the hidden variant, so the symbol
    // already turns if the variant changes during a check.
    m_refreshButtons.push_back(refresh);
    buttons->addWidget(refresh);
    buttons->addStretch(1);
    stack->addLayout(buttons);
    SettingsForm::addRow(conflictPanel, conflict);
    // Header and panel are kept as a pair so that sync() can show or hide the two together.
    m_conflictVariant = {conflictHeader, conflictPanel};

    // No overlap.
    QWidget* clearHeader = header(QStringLiteral("checkmark.seal.fill"), P::systemShortcuts(), green);
    QWidget* clearPanel = m_form->addSection(clearHeader);
    auto* clear = new QWidget;
    auto* line = new QHBoxLayout(clear);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(10);
    auto* ok = new QLabel;
    ok->setPixmap(S::symbolPixmap(QStringLiteral("checkmark.circle.fill"), 18, green));
    line->addWidget(ok);
    auto* okTexts = new QVBoxLayout;
    okTexts->setSpacing(2);
    auto* okTitle = new QLabel(P::noConflictsDetected());
    okTitle->setFont(S::font(13, QFont::DemiBold));
    okTexts->addWidget(okTitle);
    okTexts->addWidget(secondaryText(P::noConflictsDescription(), 11));
    line->addLayout(okTexts, 1);
    // This local variable hides the refreshIcon() function for the rest of the scope, so the
    // function cannot be called below this point without qualification.
    auto* refreshIcon = refreshButton(false);
    connect(refreshIcon, &QToolButton::clicked, m_model, &ShortcutsPaneModel::refreshSystemConflict);
    m_refreshButtons.push_back(refreshIcon);
    line->addWidget(refreshIcon);
    SettingsForm::addRow(clearPanel, clear);
    m_clearVariant = {clearHeader, clearPanel};
}

// Uses m_form->addSection() directly to stay out of m_switchedSections. This section must remain
// visible when shortcuts are off, because it holds the switch that turns them on again.
void ShortcutsSettingsView::buildGlobalSection() {
    namespace P = L10n::PreferencesShortcuts;
    QWidget* panel = m_form->addSection(P::globalSection());
    SettingsForm::addRow(panel, caption(P::globalSectionDescription()));
    m_master = new QCheckBox;
    m_master->setAccessibleName(P::enableShortcutsTitle());
    // toggled() also fires when code changes the box, not just on a click, which is why the sync
    // closure blocks signals.
    connect(m_master, &QCheckBox::toggled, m_model,
            [this](bool on) { m_model->requestShortcutsEnabled(on); });
    SettingsForm::addRow(panel, new SettingRow(QStringLiteral("keyboard"), P::enableShortcutsTitle(),
                                               P::enableShortcutsDescription(), std::nullopt, m_master));
    m_syncs.push_back([this] {
        // Without the blocker, setChecked() would send the displayed state back to the model as if
        // the user had asked for it, and could open the confirmation again.
        const QSignalBlocker blocker(m_master);
        // The box is ticked while either reading holds. When the user clears it, shortcuts are
        // still on and a question is open, so the next sync ticks it again; only when both
        // readings are false, as after a confirmed switch-off, does it stay clear.
        m_master->setChecked(m_model->shortcutsEnabled() || m_model->isDisableConfirmationPending());
    });
}

// Builds the recorder row for one global shortcut and registers its sync closure. The caller must
// put the returned widget into a form or group, which then owns it.
QWidget* ShortcutsSettingsView::globalRow(GlobalShortcutKind kind) {
    const GlobalRowText text = globalRowText(kind);
    ShortcutRecorderView::Inputs in;
    in.label = GlobalShortcutKinds::displayName(kind);
    in.icon = QString::fromLatin1(text.icon);
    in.description = text.description();
    // The footnote is decided once, here; the sync closure does not touch it, since it depends
    // only on the kind.
    if (GlobalShortcutKinds::isRecordingSessionKind(kind))
        in.footnote = L10n::PreferencesShortcuts::activeOnlyWhileRecording();
    in.shortcut = m_model->shortcut(kind);
    in.defaultShortcut = ShortcutsPaneModel::defaultShortcut(kind);
    in.isEnabled = m_model->isEnabled(kind);
    in.validationIssue = m_model->issue(kind);
    // The handler's answer is returned to the recorder, which thereby learns whether the value was
    // stored or refused.
    in.onShortcutChanged = [this, kind](std::optional<ShortcutConfig> s) {
        return m_model->handleGlobalShortcutChange(s, kind);
    };
    in.onEnabledChanged = [this, kind](bool on) { m_model->setEnabled(kind, on); };
    in.domain = ModifierDomain::systemWide;
    auto* row = new ShortcutRecorderView(std::move(in));
    // The closure holds a bare row pointer and m_syncs is not emptied here, so a row registered
    // this way must live as long as the view. Rows that get replaced belong in m_cardSyncs.
    m_syncs.push_back([this, row, kind] {
        row->setShortcut(m_model->shortcut(kind));
        row->setSwitchState(m_model->isEnabled(kind));
        row->setValidationIssue(m_model->issue(kind));
    });
    return row;
}

QWidget* ShortcutsSettingsView::overlayRow(CaptureOverlayShortcutKind kind) {
    namespace P = L10n::PreferencesShortcuts;
    // Two kinds are assumed: whatever is not applicationCapture gets the texts and the switch of
    // the recording row.
    const bool capture = kind == CaptureOverlayShortcutKind::applicationCapture;
    // The in-overlay key shares the switch of its hot key.
    const K parent = capture ? K::area : K::recording;
    CaptureOverlayShortcutRecorderRow::Inputs in;
    in.label = capture ? P::applicationCaptureTitle() : P::applicationRecordingTitle();
    in.description = capture ? P::applicationCaptureDescription() : P::applicationRecordingDescription();
    in.shortcut = m_model->shortcut(kind);
    in.defaultShortcut = ShortcutsPaneModel::defaultShortcut(kind);
    in.isEnabled = m_model->isEnabled(parent);
    in.validationIssue = m_model->issue(kind);
    in.onShortcutChanged = [this, kind](std::optional<CaptureOverlayShortcut> s) {
        return m_model->handleCaptureOverlayShortcutChange(s, kind);
    };
    // Writes the parent's switch, not one of its own. Turning off the row for applicationCapture
    // therefore turns off K::area, and after the next sync both rows show it.
    in.onEnabledChanged = [this, parent](bool on) { m_model->setEnabled(parent, on); };
    auto* row = new CaptureOverlayShortcutRecorderRow(std::move(in));
    m_syncs.push_back([this, row, kind, parent] {
        row->setOverlayShortcut(m_model->shortcut(kind));
        row->setSwitchState(m_model->isEnabled(parent));
        row->setValidationIssue(m_model->issue(kind));
    });
    return row;
}

// Rows that belong together share one form row.
static QWidget* stacked(std::initializer_list<QWidget*> rows) {
    auto* group = new QWidget;
    auto* stack = new QVBoxLayout(group);
    stack->setContentsMargins(0, 2, 0, 2);
    stack->setSpacing(4);
    for (QWidget* row : rows)
        stack->addWidget(row);
    return group;
}

// The overlay row sits directly beneath the area row because the two share a switch; the remaining
// kinds get a form row each, in the order listed.
void ShortcutsSettingsView::buildCaptureSection() {
    QWidget* panel = addSection(L10n::PreferencesShortcuts::captureSection(),
                                [this] { m_model->resetCaptureSection(true); });
    SettingsForm::addRow(panel, globalRow(K::fullscreen));
    SettingsForm::addRow(
        panel, stacked({globalRow(K::area), overlayRow(CaptureOverlayShortcutKind::applicationCapture)}));
    for (K kind : {K::repeatArea, K::areaAnnotate, K::activeWindow, K::scrollingCapture, K::objectCutout,
                   K::ocr, K::smartElement})
        SettingsForm::addRow(panel, globalRow(kind));
}

// The session controls are grouped with the recording row in a single form row, since their
// footnote ties them to a running recording.
void ShortcutsSettingsView::buildRecordingSection() {
    QWidget* panel = addSection(L10n::PreferencesShortcuts::recordingSection(),
                                [this] { m_model->resetRecordingSection(true); });
    SettingsForm::addRow(
        panel, stacked({globalRow(K::recording), overlayRow(CaptureOverlayShortcutKind::applicationRecording),
                        globalRow(K::pauseResumeRecording), globalRow(K::togglePenRecording),
                        globalRow(K::restartRecording), globalRow(K::deleteRecording)}));
}

void ShortcutsSettingsView::buildToolsSection() {
    QWidget* panel =
        addSection(L10n::PreferencesShortcuts::toolsSection(), [this] { m_model->resetToolsSection(true); });
    for (K kind : {K::annotate, K::videoEditor, K::cloudUploads, K::shortcutList})
        SettingsForm::addRow(panel, globalRow(kind));
    SettingsForm::addRow(panel, caption(L10n::PreferencesShortcuts::recorderHint(), 4));
}

// Adds the history hot key through globalRow(). The toggle-mode shortcut is no GlobalShortcutKind,
// so its inputs are filled by hand from its own getters and handlers.
void ShortcutsSettingsView::buildHistorySection() {
    QWidget* panel = addSection(L10n::PreferencesShortcuts::historySection(),
                                [this] { m_model->resetHistorySection(true); });
    SettingsForm::addRow(panel, caption(L10n::PreferencesShortcuts::historySectionDescription()));
    SettingsForm::addRow(panel, globalRow(K::history));
    ShortcutRecorderView::Inputs in;
    in.label = L10n::PreferencesHistory::toggleModeShortcutTitle();
    in.icon = QStringLiteral("arrow.left.and.right");
    in.description = L10n::PreferencesHistory::toggleModeShortcutDescription();
    in.shortcut = m_model->historyToggleModeShortcut();
    in.defaultShortcut = HistoryToggleModeShortcutStore::defaultToggleModeShortcut;
    in.isEnabled = m_model->historyToggleModeShortcutEnabled();
    in.validationIssue = m_model->historyToggleModeIssue();
    in.onShortcutChanged = [this](std::optional<ShortcutConfig> s) {
        return m_model->handleHistoryToggleModeShortcutChange(s);
    };
    in.onEnabledChanged = [this](bool on) { m_model->setHistoryToggleModeShortcutEnabled(on); };
    in.domain = ModifierDomain::systemWide;
    auto* row = new ShortcutRecorderView(std::move(in));
    // While the floating panel is off the whole row rests, its keys still shown.
    auto* holder = stacked({row});
    holder->setObjectName(QStringLiteral("historyToggleModeRow"));
    SettingsForm::addRow(panel, holder);
    m_syncs.push_back([this, row, holder] {
        row->setShortcut(m_model->historyToggleModeShortcut());
        row->setSwitchState(m_model->historyToggleModeShortcutEnabled());
        row->setValidationIssue(m_model->historyToggleModeIssue());
        const bool panelOn = m_model->historyFloatingEnabled();
        // Qt disables the children along with the holder, so the recorder and its switch take no
        // input. The values above are set in either state and are up to date when the panel comes
        // back.
        holder->setEnabled(panelOn);
        setRecorderRowOpacity(holder, panelOn ? 1.0 : 0.6);
    });
}

// Holds one shortcut outside the global kinds, the one that opens the latest capture for editing.
// Its writes reach their store through the model, which was given two functions for that purpose.
void ShortcutsSettingsView::buildQuickAccessSection() {
    namespace P = L10n::PreferencesShortcuts;
    QWidget* panel = addSection(P::quickAccessSection(), [this] { m_model->resetQuickAccessSection(); });
    SettingsForm::addRow(panel, caption(P::quickAccessSectionDescription()));
    ShortcutRecorderView::Inputs in;
    in.label = P::editLatestCapture();
    in.icon = QStringLiteral("pencil.tip.crop.circle");
    in.description = P::editLatestCaptureDescription();
    in.shortcut = m_model->openEditorShortcut();
    in.defaultShortcut = ShortcutsPaneModel::defaultOpenEditorShortcut;
    in.isEnabled = m_model->openEditorShortcutEnabled();
    in.validationIssue = m_model->openEditorIssue();
    in.onShortcutChanged = [this](std::optional<ShortcutConfig> s) {
        return m_model->handleOpenEditorShortcutChange(s);
    };
    in.onEnabledChanged = [this](bool on) { m_model->setOpenEditorShortcutEnabled(on); };
    in.domain = ModifierDomain::systemWide;
    auto* row = new ShortcutRecorderView(std::move(in));
    SettingsForm::addRow(panel, row);
    m_syncs.push_back([this, row] {
        row->setShortcut(m_model->openEditorShortcut());
        row->setSwitchState(m_model->openEditorShortcutEnabled());
        row->setValidationIssue(m_model->openEditorIssue());
    });
}

// The panel, its caption and its own switch are built here, but the card rows are not: m_cardRows
// starts empty and the sync closure fills it.
void ShortcutsSettingsView::buildCardSection() {
    namespace P = L10n::PreferencesShortcuts;
    m_cardPanel = addSection(P::cardActionsSection(), [this] { m_model->resetCardSection(); });
    SettingsForm::addRow(m_cardPanel, caption(P::cardActionsSectionDescription()));
    auto* master = new QCheckBox;
    master->setAccessibleName(P::cardActionsEnableTitle());
    connect(master, &QCheckBox::toggled, m_model, [this](bool on) { m_model->setCardShortcutsEnabled(on); });
    SettingsForm::addRow(
        m_cardPanel, new SettingRow(QStringLiteral("keyboard.badge.ellipsis"), P::cardActionsEnableTitle(),
                                    P::cardActionsEnableDescription(), std::nullopt, master));
    m_cardRows = stacked({});
    SettingsForm::addRow(m_cardPanel, m_cardRows);
    m_syncs.push_back([this, master] {
        // Same reason as for the main switch: showing the stored state must not be taken for a
        // click.
        const QSignalBlocker blocker(master);
        master->setChecked(m_model->cardShortcutsEnabled());
        // Only the rows are hidden when card shortcuts are off. The section and its switch stay,
        // so they can be turned on again.
        m_cardRows->setVisible(m_model->cardShortcutsEnabled());
        // A row's footnote follows the card configuration: rebuild when it changed.
        unsigned shown = 0;
        for (QuickAccessActionKind action : allCases<QuickAccessActionKind>())
            shown |= unsigned(m_model->isCardActionShown(action)) << int(action);
        // Rows are built only on a difference, so m_cardFootnotes must start at a value that the
        // first mask does not equal; otherwise the group would stay empty.
        if (shown != m_cardFootnotes) {
            m_cardFootnotes = shown;
            buildCardRows();
        }
        // Runs after the possible rebuild, since buildCardRows() empties and refills this list.
        // Doing both at once would change the vector during its own loop.
        for (const auto& sync : m_cardSyncs)
            sync();
    });
}

// Replaces all card rows. The footnote is fixed when a row is created and has no place in the sync
// closures, so a change to it needs new rows.
void ShortcutsSettingsView::buildCardRows() {
    // The old closures point to rows that are deleted below, so they must go first; a later sync
    // would otherwise call into freed widgets.
    m_cardSyncs.clear();
    // The cast relies on stacked(), which gives its group a QVBoxLayout.
    auto* stack = static_cast<QVBoxLayout*>(m_cardRows->layout());
    // takeAt(0) returns null once the layout is empty, which ends the loop. A layout item does not
    // own its widget, so the two are deleted separately, the widget first because it is reached
    // through the item.
    while (QLayoutItem* item = stack->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (QuickAccessActionKind action : allCases<QuickAccessActionKind>()) {
        ShortcutRecorderView::Inputs in;
        in.label = QuickAccessActionKinds::settingsTitle(action);
        in.icon = QuickAccessActionKinds::systemImage(action);
        in.footnote = m_model->isCardActionShown(action)
                          ? L10n::PreferencesShortcuts::cardActionsHoverFootnote()
                          : L10n::PreferencesQuickAccess::actionDisabledFootnote();
        in.shortcut = m_model->cardShortcut(action);
        in.defaultShortcut = QuickAccessActionShortcutStore::defaultShortcuts().value(action);
        in.isEnabled = m_model->isCardEnabled(action);
        in.validationIssue = m_model->cardIssue(action);
        in.onShortcutChanged = [this, action](std::optional<ShortcutConfig> s) {
            return m_model->handleCardShortcutChange(s, action);
        };
        in.onEnabledChanged = [this, action](bool on) { m_model->setCardEnabled(action, on); };
        // Card keys and editor actions use the application domain, while the global rows pass
        // systemWide; the domain governs how modifiers are named.
        in.domain = ModifierDomain::application;
        auto* row = new ShortcutRecorderView(std::move(in));
        stack->addWidget(row);
        // Goes to m_cardSyncs because m_syncs is being walked when a rebuild happens; appending
        // there would invalidate that loop, and stale closures would pile up.
        m_cardSyncs.push_back([this, row, action] {
            row->setShortcut(m_model->cardShortcut(action));
            row->setSwitchState(m_model->isCardEnabled(action));
            row->setValidationIssue(m_model->cardIssue(action));
        });
    }
}

// Makes one row for each enumerator, so a new action appears without a change here. It then shows
// the fallback icon and no description until actionRowText() gets a case for it.
void ShortcutsSettingsView::buildAnnotateActionsSection() {
    QWidget* panel = addSection(L10n::ShortcutOverlay::annotateActions(),
                                [this] { m_model->resetAnnotateActionsSection(); });
    SettingsForm::addRow(panel, caption(L10n::PreferencesShortcuts::annotateActionsDescription()));
    for (AnnotateActionShortcutKind kind : allCases<AnnotateActionShortcutKind>()) {
        const ActionRowText text = actionRowText(kind);
        ShortcutRecorderView::Inputs in;
        // The name is taken from the validation service, so this row and the service use one name
        // for the same shortcut owner.
        in.label = ShortcutValidationService::displayName(ShortcutOwner::EditorAction(int(kind)));
        in.icon = QString::fromLatin1(text.icon);
        in.description = text.description();
        in.shortcut = m_model->shortcut(kind);
        in.defaultShortcut = ShortcutsPaneModel::defaultShortcut(kind);
        in.isEnabled = m_model->isEnabled(kind);
        in.validationIssue = m_model->issue(kind);
        in.onShortcutChanged = [this, kind](std::optional<ShortcutConfig> s) {
            return m_model->handleAnnotateActionShortcutChange(s, kind);
        };
        in.onEnabledChanged = [this, kind](bool on) { m_model->setEnabled(kind, on); };
        in.domain = ModifierDomain::application;
        auto* row = new ShortcutRecorderView(std::move(in));
        SettingsForm::addRow(panel, row);
        m_syncs.push_back([this, row, kind] {
            row->setShortcut(m_model->shortcut(kind));
            row->setSwitchState(m_model->isEnabled(kind));
            row->setValidationIssue(m_model->issue(kind));
        });
    }
}

// One row per configurable tool, with a single character in place of a key combination. These rows
// also show which other tool holds the same key, and the sync closure keeps that name current.
void ShortcutsSettingsView::buildToolKeysSection() {
    QWidget* panel = addSection(L10n::ShortcutOverlay::annotateToolKeys(),
                                [this] { m_model->resetAnnotateToolKeysSection(); });
    SettingsForm::addRow(panel, caption(L10n::PreferencesShortcuts::annotationToolDescription()));
    for (AnnotationToolType tool : AnnotateShortcutManager::configurableTools()) {
        SingleKeyRecorderView::Inputs in;
        in.toolIcon = icon(tool);
        in.toolName = displayName(tool);
        in.shortcut = keyText(m_model->toolKey(tool));
        in.isEnabled = m_model->isToolEnabled(tool);
        in.validationIssue = m_model->toolIssue(tool);
        in.onChanged = [this, tool](std::optional<QString> key) {
            // Converts recorder text to a key: no text and an empty text both become nullopt, "r"
            // becomes the character r, and "rx" would give r as well. The isEmpty() test has to
            // come before at(0), which needs at least one character.
            return m_model->handleAnnotateToolShortcutChange(
                key && !key->isEmpty() ? std::optional(key->at(0)) : std::nullopt, tool);
        };
        in.onEnabledChanged = [this, tool](bool on) { m_model->setToolEnabled(tool, on); };
        // Asked again in the closure below, because editing or switching another tool can create
        // or end a conflict on this row.
        const auto other = m_model->conflictForTool(tool);
        in.conflictingToolName = other ? std::optional(displayName(*other)) : std::nullopt;
        in.context = ShortcutsPaneModel::toolContext(tool);
        // This is the free function for annotation tools; the model's static defaultShortcut() has
        // no overload for them.
        in.defaultShortcut = QString(defaultShortcut(tool));
        auto* row = new SingleKeyRecorderView(std::move(in));
        SettingsForm::addRow(panel, row);
        m_syncs.push_back([this, row, tool] {
            row->setShortcut(keyText(m_model->toolKey(tool)));
            row->setSwitchState(m_model->isToolEnabled(tool));
            row->setValidationIssue(m_model->toolIssue(tool));
            const auto conflict = m_model->conflictForTool(tool);
            row->setConflictingToolName(conflict ? std::optional(displayName(*conflict)) : std::nullopt);
        });
    }
    SettingsForm::addRow(panel, caption(L10n::PreferencesShortcuts::singleKeyHint(), 4));
}

// Lists fixed keys in read-only rows. They never change, so no sync closure is registered; the
// empty reset function leaves out the reset button, and addSection() still hides the section with
// the others.
void ShortcutsSettingsView::buildReferenceSection() {
    namespace O = L10n::ShortcutOverlay;
    using namespace ModifierBits;
    QWidget* panel = addSection(O::annotateReference(), {});
    SettingsForm::addRow(panel, caption(L10n::PreferencesShortcuts::referenceDescription()));
    const QStringList arrows{QStringLiteral("\u2190"), QStringLiteral("\u2192"), QStringLiteral("\u2191"),
                             QStringLiteral("\u2193")};
    // A local table keeps icon, label and key caps of a row together. Labels and caps are resolved
    // when the section is built.
    const struct {
        const char* icon;
        QString label;
        QStringList keys;
    } rows[] = {
        {"square.and.arrow.down", O::saveDone(), editorKeys(1, command)},
        {"square.and.arrow.down.on.square", O::saveAs(), editorKeys(1, command | shift)},
        {"arrow.uturn.backward", O::undo(), editorKeys(6, command)},
        {"arrow.uturn.forward", O::redo(), editorKeys(6, command | shift)},
        {"trash", O::deleteAnnotation(), {ShortcutConfig::keyCodeToDisplayString(VirtualKey::deleteKey)}},
        {"escape", O::cancelDeselect(), {ShortcutConfig::keyCodeToDisplayString(VirtualKey::escape)}},
        {"return", O::confirmCrop(), {ShortcutConfig::keyCodeToDisplayString(VirtualKey::returnKey)}},
        {"arrow.up.arrow.down.arrow.left.arrow.right", O::nudgeAnnotation(), arrows},
        {"arrow.up.arrow.down.arrow.left.arrow.right", O::nudgeTenPixels(),
         ShortcutConfig::modifierNames(shift, ModifierDomain::application) + arrows},
    };
    for (const auto& r : rows)
        SettingsForm::addRow(panel, new ReadOnlyShortcutRow(QString::fromLatin1(r.icon), r.label, r.keys));
}

// Brings all widgets in line with the model. It takes no hint of what changed and sets everything
// anew, so it can be called at any time and repeated without harm.
void ShortcutsSettingsView::sync() {
    const bool on = m_model->shortcutsEnabled();
    for (QWidget* w : m_switchedSections)
        w->setVisible(on);
    const bool conflict = m_model->hasSystemConflict();
    // With shortcuts on, exactly one of the two variants is visible. With shortcuts off, both are
    // hidden, whatever the conflict reading says.
    m_conflictVariant.first->setVisible(on && conflict);
    m_conflictVariant.second->setVisible(on && conflict);
    m_clearVariant.first->setVisible(on && !conflict);
    m_clearVariant.second->setVisible(on && !conflict);
    for (QAbstractButton* b : m_refreshButtons) {
        // Each button in the list must come from refreshButton(), because the lookup result is
        // used without a null check.
        auto* spin = b->findChild<QVariantAnimation*>(QStringLiteral("refreshSpin"));
        // Acts only on a change between busy and idle, so a sync during a running check does not
        // disturb the spin.
        if (m_model->isRefreshingConflict() && spin->state() != QAbstractAnimation::Running) {
            spin->start();
        } else if (!m_model->isRefreshingConflict() && spin->state() == QAbstractAnimation::Running) {
            spin->stop();
            // Stopping leaves the icon at the last angle drawn, say 200 degrees, so the upright
            // symbol has to be set again.
            b->setIcon(refreshIcon(0, S::primary(b->palette())));
        }
    }
    // The closures must not add to or remove from m_syncs while this loop runs.
    for (const auto& s : m_syncs)
        s();
}

// Shows the question without blocking: show() returns at once and the answer comes later through
// the signals, during which time the model stays in its pending state. The dialog is created on
// first use, kept, and shown again for later requests.
void ShortcutsSettingsView::askToDisable() {
    namespace P = L10n::PreferencesShortcuts;
    if (!m_confirmation) {
        // NoButton leaves the box without standard buttons, so only the two labelled ones added
        // below appear. The view is the parent and owns the dialog.
        m_confirmation = new QMessageBox(QMessageBox::Warning, P::disableShortcutsTitle(),
                                         P::disableShortcutsMessage(), QMessageBox::NoButton, this);
        auto* cancel = m_confirmation->addButton(L10n::Common::cancel(), QMessageBox::RejectRole);
        auto* disable = m_confirmation->addButton(L10n::Common::disable(), QMessageBox::DestructiveRole);
        cancel->setAccessibleName(L10n::Common::cancel());
        disable->setAccessibleName(L10n::Common::disable());
        // Pressing Return cancels, so the shortcuts cannot be switched off by a stray key.
        m_confirmation->setDefaultButton(qobject_cast<QPushButton*>(cancel));
        connect(m_confirmation, &QMessageBox::buttonClicked, m_model,
                [this, disable](QAbstractButton* clicked) {
                    // Anything other than the disable button counts as a refusal, which leaves the
                    // shortcuts on.
                    if (clicked == disable)
                        m_model->confirmDisable();
                    else
                        m_model->cancelDisable();
                });
        // Catches a dialog that ends as rejected. One dismissal can raise both this signal and
        // buttonClicked, so the pending check skips cancelDisable() when no question is open any
        // more.
        connect(m_confirmation, &QMessageBox::rejected, m_model, [this] {
            if (m_model->isDisableConfirmationPending())
                m_model->cancelDisable();
        });
    }
    // Modality has to be set before the dialog is shown, as Qt does not apply it to a visible
    // window. WindowModal blocks the settings window but not the application's other windows.
    m_confirmation->setWindowModality(Qt::WindowModal);
    m_confirmation->show();
}

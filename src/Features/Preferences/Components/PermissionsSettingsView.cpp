/*
 * Builds a settings section with four permission rows, an identity warning block and a refresh
 * button, and keeps them current. A check runs through checkAllPermissions: it fills the
 * microphone, accessibility and save folder rows at once, then starts a coroutine that awaits the
 * screen capture check before filling the remaining row and the identity block. Static functions
 * turn a status into a RowState, which showState writes to the row's badge and description. The
 * permissions and fileAccess pointers must be set, while the four functions in Dependencies are
 * tested before use and may be empty.
 */
#include "PermissionsSettingsView.h"

#include "SettingRow.h"
#include "SettingsForm.h"

#include "Platform/FileManager/FileManager.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Services/AppIdentity/AppIdentityManager.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/FileAccess/SandboxFileAccessManager.h"
#include "Shared/Components/StatusBadge.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/Onboarding.h"
#include "Shared/Localization/Texts/PermissionRow.h"
#include "Shared/Localization/Texts/Preferences.h"
#include "Shared/Localization/Texts/PreferencesPermissions.h"
#include "Shared/Styles/DesignTokens.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Green marks a granted or available state. Orange marks the other states, the badge of a required
// row and the identity heading.
const QColor green(52, 199, 89);
const QColor orange(255, 149, 0);

// Gives the desktop settings page behind a row. An empty result makes the constructor leave the
// row's button visible without asking for a settings command.
std::optional<PermissionStatus::Page> pageOf(PermissionsSettingsView::Row row) {
    using Row = PermissionsSettingsView::Row;
    switch (row) {
    case Row::screenRecording:
        return PermissionStatus::Page::screenRecording;
    case Row::microphone:
        return PermissionStatus::Page::microphone;
    case Row::accessibility:
        return PermissionStatus::Page::accessibility;
    case Row::saveFolder:
        return std::nullopt; // the folder itself is shown
    }
    // Reached only by a value that matches no enumerator; without it the function could end
    // without returning.
    return std::nullopt;
}

// The label is made without a parent, so the caller must put it into a layout or form that takes
// ownership. Its colour is set on its own copy of the palette, which leaves the other colour roles
// as they were.
QLabel* caption(const QString& text, const QColor& color, bool semibold = false) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(Typography::systemFont(10, semibold ? std::optional(QFont::DemiBold) : std::nullopt));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

PermissionsSettingsView::Dependencies PermissionsSettingsView::standard() {
    Dependencies d;
    d.permissions = &PermissionStatus::shared();
    d.fileAccess = &SandboxFileAccessManager::shared();
    d.screenRecordingStatus = [] { return ScreenCaptureManager::shared().permissionStatus(); };
    d.checkScreenRecording = []() -> QCoro::Task<void> {
        // The identity record is refreshed before the check is awaited, so that
        // showScreenRecording, which runs after it, reads the issues from the refreshed record.
        AppIdentityManager::shared().refresh();
        auto permission = ScreenCaptureManager::shared().checkPermission();
        co_await std::move(permission);
    };
    d.identityIssues = [] {
        QStringList lines;
        for (const AppIdentityIssue& issue : AppIdentityManager::shared().health().issues)
            lines << issue.description();
        return lines;
    };
    d.revealFolder = [](const QString& folder) { FileManager::shared().revealItem(folder); };
    return d;
}

// Used for the save folder and the microphone, and for the text a badge starts with. The
// description passes through unchanged in both cases, so only the status, symbol and tint depend
// on the flag.
PermissionsSettingsView::RowState PermissionsSettingsView::grantedState(bool granted,
                                                                        const QString& description) {
    if (granted)
        return {L10n::PermissionRow::granted(), QStringLiteral("checkmark.circle.fill"), green, description};
    return {L10n::Common::notGranted(), QStringLiteral("xmark.circle.fill"), orange, description};
}

PermissionsSettingsView::RowState PermissionsSettingsView::availableState(bool available,
                                                                          const QString& description) {
    if (available)
        return {L10n::PermissionRow::available(), QStringLiteral("checkmark.circle.fill"), green,
                description};
    return {L10n::Onboarding::unavailable(), QStringLiteral("xmark.circle.fill"), orange, description};
}

PermissionsSettingsView::RowState
PermissionsSettingsView::screenRecordingState(const ScreenRecordingPermissionStatus& status) {
    using Kind = ScreenRecordingPermissionStatus::Kind;
    // The identity case is split off first because it has its own symbol and text. Of the other
    // kinds only granted shows as available; the rest give the orange cross with the same
    // description.
    if (status.kind() != Kind::grantedButUnavailableDueToAppIdentity)
        return availableState(status.kind() == Kind::granted, L10n::Onboarding::requiredForCaptures());
    // A Wayland session is this platform's one identity issue; its own text says what to do.
    return {L10n::Onboarding::unavailable(), QStringLiteral("exclamationmark.triangle.fill"), orange,
            status.summary().isEmpty() ? L10n::Onboarding::screenRecordingIdentityBlocked()
                                       : status.summary()};
}

PermissionsSettingsView::RowState
PermissionsSettingsView::microphoneState(PermissionStatus::Microphone microphone) {
    using Microphone = PermissionStatus::Microphone;
    // The hint that the microphone is optional stays in each outcome; the two failure cases add
    // their reason after a line break.
    const QString optional = L10n::Onboarding::optionalForVoiceRecording();
    // The reason is a sentence of its own, on a line of its own: the first text has no full stop.
    switch (microphone) {
    case Microphone::granted:
        return grantedState(true, optional);
    case Microphone::noSoundServer:
        return grantedState(false,
                            optional + u'\n' + L10n::PreferencesPermissions::microphoneNoSoundServer());
    case Microphone::noMicrophone:
        return grantedState(false, optional + u'\n' + L10n::PreferencesPermissions::microphoneNone());
    }
    // Covers a value that none of the cases names: not granted, with no reason added.
    return grantedState(false, optional);
}

// The order matters at the end: showScreenRecording writes to the badges, the rows and the
// identity label, so these must exist before it is called.
PermissionsSettingsView::PermissionsSettingsView(Dependencies deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)) {
    SettingsForm* form = SettingsForm::fill(this);
    QWidget* section = form->addSection(L10n::Preferences::permissionsTab());
    SettingsForm::addRow(section,
                         caption(L10n::PreferencesPermissions::intro(), PlatformColors::secondary()));

    struct Spec {
        Row row;
        const char* symbol;
        QString name;
        QString description;
        bool required;
    };
    using namespace L10n::Onboarding;
    // One entry for each Row value. The widgets are stored under int(row), from 0 for
    // screenRecording to 3 for accessibility, in arrays of four, and showState uses them without a
    // null check. A new row therefore needs an entry here, larger arrays and a case in pageOf.
    const Spec specs[] = {
        {Row::screenRecording, "rectangle.inset.filled.and.person.filled", screenRecording(),
         requiredForCaptures(), true},
        {Row::saveFolder, "folder.fill", saveFolder(), requiredForCaptures(), true},
        {Row::microphone, "mic.fill", microphone(), optionalForVoiceRecording(), false},
        {Row::accessibility, "hand.raised.fill", accessibility(), optionalForElementCapture(), false},
    };
    for (const Spec& spec : specs) {
        auto* controls = new QWidget;
        // The container carries the row's name, so assistive tools can tell the four otherwise
        // similar groups of controls apart.
        controls->setAccessibleName(spec.name);
        auto* layout = new QHBoxLayout(controls);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        // The badges are read whole; a required row stacks its two, so that a longer language's
        // words still leave the title and description their room.
        auto* badges = new QVBoxLayout;
        badges->setContentsMargins(0, 0, 0, 0);
        badges->setSpacing(4);
        if (spec.required) {
            auto* required = new StatusBadge(L10n::PermissionRow::required(),
                                             QStringLiteral("exclamationmark.circle.fill"), orange);
            required->setToolTip(L10n::PermissionRow::required());
            required->setKeepsWholeLabel(true);
            badges->addWidget(required);
        }
        // Starts as not granted and stays so until a check has run; the screen capture badge is
        // already replaced at the end of this constructor.
        auto* badge =
            new StatusBadge(grantedState(false, {}).status, QStringLiteral("xmark.circle.fill"), orange);
        badge->setAccessibleName(spec.name + QStringLiteral(": ") + badge->configuration().label);
        badge->setKeepsWholeLabel(true);
        badges->addWidget(badge);
        layout->addLayout(badges);
        auto* open = new QPushButton(L10n::Common::openSettings());
        open->setAccessibleName(spec.name + QStringLiteral(" — ") + L10n::Common::openSettings());
        // Copied so that the click handler holds the value itself; spec refers to an array that is
        // gone once the constructor returns.
        const Row row = spec.row;
        connect(open, &QPushButton::clicked, this, [this, row] { openSettings(row); });
        // Hidden where this desktop has no page for it.
        if (const auto page = pageOf(row))
            open->setVisible(m_deps.permissions->settingsCommand(*page).has_value());
        layout->addWidget(open);
        auto* settingRow = new SettingRow(QString::fromLatin1(spec.symbol), spec.name, spec.description,
                                          std::nullopt, controls);
        SettingsForm::addRow(section, settingRow);
        m_rows[int(row)] = settingRow;
        m_badges[int(row)] = badge;
        m_openButtons[int(row)] = open;
    }

    // Stays hidden until showScreenRecording finds at least one identity issue; that method also
    // fills the empty label below the heading.
    m_identity = new QWidget;
    auto* identity = new QVBoxLayout(m_identity);
    identity->setContentsMargins(0, 4, 0, 4);
    identity->setSpacing(6);
    identity->addWidget(caption(buildIdentityNeedsAttention(), orange, true));
    m_identityLines = caption(QString(), PlatformColors::secondary());
    identity->addWidget(m_identityLines);
    m_identity->hide();
    SettingsForm::addRow(section, m_identity);

    auto* refreshLine = new QWidget;
    auto* refreshLayout = new QHBoxLayout(refreshLine);
    refreshLayout->setContentsMargins(0, 4, 0, 0);
    refreshLayout->addStretch(1);
    m_refresh = new QPushButton(refreshStatus());
    m_refresh->setIcon(SymbolImage::themedIcon(u"arrow.clockwise"));
    connect(m_refresh, &QPushButton::clicked, this, &PermissionsSettingsView::checkAllPermissions);
    refreshLayout->addWidget(m_refresh);
    SettingsForm::addRow(section, refreshLine);

    // A permission given in the desktop's settings shows when the user comes back.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // The flag keeps a hidden pane from checking each time the application becomes active;
        // showEvent makes up for it when the pane is next shown.
        if (state == Qt::ApplicationActive && m_hasAppeared)
            checkAllPermissions();
    });
    // Shows the status as it is already known, without starting a check; the first check comes
    // with showEvent.
    showScreenRecording();
}

void PermissionsSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A repeated show event without a hide in between starts no second check.
    if (m_hasAppeared)
        return;
    m_hasAppeared = true;
    checkAllPermissions();
}

void PermissionsSettingsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Cleared so that the next show counts as a new appearance and checks again.
    m_hasAppeared = false;
}

void PermissionsSettingsView::checkAllPermissions() {
    // Checks can overlap, because coming back to the application starts one even while the button
    // is disabled. With two running the count is 2; the first to finish brings it to 1 and the
    // button stays disabled, the second brings it to 0 and enables it.
    ++m_checking;
    m_refresh->setEnabled(false);
    PermissionStatus& permissions = *m_deps.permissions;
    showState(Row::microphone, microphoneState(permissions.microphone()));
    showState(Row::accessibility,
              availableState(permissions.accessibility(), L10n::Onboarding::optionalForElementCapture()));
    // Must come before the path is read, since the folder status below is taken for that path.
    m_deps.fileAccess->ensureExportLocationInitialized();
    const bool folder = permissions.saveFolder(m_deps.fileAccess->exportLocationPath()) ==
                        PermissionStatus::SaveFolder::granted;
    showState(Row::saveFolder, grantedState(folder, L10n::Onboarding::requiredForCaptures()));
    // The returned task is dropped on purpose of flow: a QCoro task starts at once and runs on
    // without its handle.
    checkScreenRecording();
}

QCoro::Task<void> PermissionsSettingsView::checkScreenRecording() {
    QPointer<PermissionsSettingsView> self(this);
    // A copy, because the coroutine may still be suspended inside the callable when the view and
    // its m_deps are destroyed.
    const auto check = m_deps.checkScreenRecording;
    if (check) {
        auto checking = check();
        co_await std::move(checking);
    }
    // The pane may have closed while the check ran.
    if (!self)
        co_return;
    // Runs even when no check function is set; in that case nothing suspends, and the button is
    // enabled again before checkAllPermissions returns.
    showScreenRecording();
    if (--m_checking == 0)
        m_refresh->setEnabled(true);
}

void PermissionsSettingsView::showScreenRecording() {
    if (m_deps.screenRecordingStatus)
        showState(Row::screenRecording, screenRecordingState(m_deps.screenRecordingStatus()));
    // A missing function counts as no issues, which clears the label and hides the block.
    const QStringList issues = m_deps.identityIssues ? m_deps.identityIssues() : QStringList();
    QStringList lines;
    // One bulleted line per issue, so two issues give two lines joined by a single line break.
    for (const QString& issue : issues)
        lines << QStringLiteral("• ") + issue;
    m_identityLines->setText(lines.join(u'\n'));
    m_identity->setVisible(!issues.isEmpty());
}

// The row must already be stored by the constructor. The accessible name is rebuilt with each
// state, as the title, a colon and the status; otherwise a screen reader would go on announcing
// the old status.
void PermissionsSettingsView::showState(Row row, const RowState& state) {
    StatusBadge* badge = m_badges[int(row)];
    badge->setConfiguration({state.status, state.symbol, state.tint});
    badge->setAccessibleName(m_rows[int(row)]->titleLabel()->text() + QStringLiteral(": ") + state.status);
    m_rows[int(row)]->setDescription(state.description);
}

void PermissionsSettingsView::openSettings(Row row) {
    // The save folder has no settings page, so its button reveals the folder instead. The path is
    // read at the click, so a location changed since the last check is the one revealed.
    if (row == Row::saveFolder) {
        if (m_deps.revealFolder)
            m_deps.revealFolder(m_deps.fileAccess->exportLocationPath());
        return;
    }
    if (const auto page = pageOf(row))
        m_deps.permissions->openSettings(*page);
}

/*
 * Builds a settings pane from form rows and carries out the actions behind its buttons, reaching
 * the rest of the application through injected callbacks and a backup backend. The backend may be
 * null, and then the backup rows are never built. Backup actions re-read whether the config folder
 * is accessible, ask the user through callbacks that answer later, call the backend and report by
 * toast or status row. When a sync needs an answer, the file's URL and signature wait in two
 * pending members until the user chooses. Log folder size is measured on a worker thread and
 * returned to the pane.
 */
#include "AdvancedSettingsView.h"

#include "ConfigImportPreview.h"
#include "SettingRow.h"
#include "SettingsForm.h"
#include "StepperSettingBinding.h"
#include "ToggleSettingBinding.h"
#include "ZelkConfigurationBackupBackend.h"

#include "Platform/FileManager/FileManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/WhenFinished.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/DiagnosticsSettings.h"
#include "Services/Diagnostics/LogCleanupScheduler.h"
#include "Shared/Components/SheetMessageBox.h"
#include "Shared/Extensions/ByteCountFormatter.h"
#include "Shared/Localization/L10n.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/PreferencesAdvanced.h"
#include "Shared/Localization/Texts/PreferencesGeneral.h"
#include "Shared/Models/ApplicationSettings.h"
#include "Shared/Styles/DesignTokens.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStringDecoder>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The limit is 1,048,576 bytes: a backup of exactly that size is read, one a single byte longer is
// not.
constexpr qint64 largestBackup = 1024 * 1024;

// The access-warning row: its button and a click anywhere on it ask for the folder.
class AdvancedConfigAccessWarningRow final : public QFrame {
public:
    // The callback is kept for the life of the row and called without a check, so it must not be
    // empty.
    AdvancedConfigAccessWarningRow(const QString& folder, std::function<void()> onGrant)
        : m_onGrant(std::move(onGrant)) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 4, 0, 4);
        layout->setSpacing(12);
        auto* symbol = new QLabel;
        symbol->setFixedWidth(24);
        symbol->setPixmap(QPixmap::fromImage(SymbolImage::image(u"exclamationmark.triangle.fill", 18,
                                                                QColor(255, 149, 0), devicePixelRatioF())));
        layout->addWidget(symbol);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto* title = new QLabel(L10n::PreferencesAdvanced::configAccessWarningTitle());
        title->setFont(Typography::systemFont(12, QFont::DemiBold));
        auto* description = new QLabel(L10n::PreferencesAdvanced::configAccessWarningDescription(folder));
        description->setFont(Typography::systemFont(10));
        description->setWordWrap(true);
        description->setForegroundRole(QPalette::PlaceholderText);
        texts->addWidget(title);
        texts->addWidget(description);
        // The stretch of 1 gives the texts all the spare width, which lets the description wrap
        // and keeps the button at the right edge.
        layout->addLayout(texts, 1);
        auto* grant = new QPushButton(L10n::PreferencesAdvanced::grantConfigAccessButton());
        grant->setDefault(true);
        connect(grant, &QPushButton::clicked, this, [this] { m_onGrant(); });
        layout->addWidget(grant);
    }

protected:
    // Labels pass mouse events on to the row, while the button consumes its own, so a click on the
    // button asks once and not twice. A press that is dragged off the row before release does
    // nothing, as with a normal button.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onGrant();
    }

private:
    std::function<void()> m_onGrant;
};

// The backup's text when it is small UTF-8 text; nothing otherwise (the import then says why).
std::optional<QString> readBackupText(const QUrl& file) {
    // A URL that is not a local file gives an empty path here; the open then fails and the caller
    // gets nothing.
    QFile f(file.toLocalFile());
    if (f.size() > largestBackup || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Asking for one byte more than the limit exposes a file that grew after the size check, or
    // one whose reported size was too small: 1,048,577 bytes come back and the check below turns
    // it down.
    const QByteArray bytes = f.read(largestBackup + 1);
    // Stateless makes a sequence cut off at the end of the data count as an error, where a
    // stateful decoder would hold it back for a next call that never comes.
    auto decode = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder works lazily: the conversion to QString is what runs it. With auto in place of
    // QString, hasError() below would be asked before anything was decoded.
    const QString text = decode(bytes);
    if (decode.hasError() || bytes.size() > largestBackup)
        return std::nullopt;
    return text;
}

// A failed sync is shown in the status row by the coordinator; the log keeps why.
void logSyncFailure(const QString& message, const QString& description) {
    // The message names the step that failed and the description gives the reason. The error code
    // is 0 for each of these failures, so the message is what tells them apart in the log.
    DiagnosticLogger::shared().logError(DiagnosticLogCategory::preferences,
                                        DiagnosticError(QStringLiteral("ZelkConfiguration"), 0, description),
                                        message);
}

// The visible label goes through mnemonicSafe, but the accessible name takes the title unchanged,
// so assistive tools read the plain words.
QPushButton* backupButton(const QString& title) {
    auto* button = new QPushButton(L10n::mnemonicSafe(title));
    button->setAccessibleName(title);
    return button;
}

} // namespace

// Leaves the dialog and file-opening callbacks empty on purpose: they need the pane as their
// parent, so the constructor fills them in through installDefaultDialogs().
AdvancedSettingsView::Dependencies AdvancedSettingsView::standard() {
    Dependencies d;
    d.defaults = &UserDefaults::standard();
    d.logDirectory = DiagnosticLogger::shared().logDirectory();
    d.performLogCleanup = [] { LogCleanupScheduler::shared().performCleanupNow(); };
    d.fileManager = &FileManager::shared();
    d.configuration = &ZelkConfigurationBackupBackend::shared();
    d.presentNotice = [](const QString& message, AppToastStyle style, double seconds) {
        AppToastManager::shared().show(message, style, AppToastPosition::bottomCenter, seconds,
                                       AppToastVariant::regular, AppToastIconMode::symbol);
    };
    return d;
}

// The defaults pointer must not be null, since it is dereferenced at once. The configuration, the
// file manager, the log cleanup and the notice callback may each be missing; their uses are
// guarded.
AdvancedSettingsView::AdvancedSettingsView(Dependencies deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)) {
    SettingsForm* form = SettingsForm::fill(this);
    UserDefaults& defaults = *m_deps.defaults;
    // Must come before any button can be pressed, because the handlers call these callbacks
    // without checking that they are set.
    installDefaultDialogs();

    // Without a backend the access warning, the sync row and the badge stay unbuilt.
    // updateBackupControls() and refreshConfigAccessState() return early on the same condition, so
    // they never touch those widgets.
    if (m_deps.configuration)
        buildBackupSection(form->addSection(L10n::PreferencesAdvanced::backupSection()));

    QWidget* integration = form->addSection(L10n::PreferencesAdvanced::integrationSection());
    m_urlScheme = new QCheckBox;
    new ToggleSettingBinding(defaults, ApplicationSettings::urlSchemeEnabled, m_urlScheme);
    SettingsForm::addRow(integration,
                         new SettingRow(QStringLiteral("link"), L10n::PreferencesAdvanced::urlSchemeTitle(),
                                        L10n::PreferencesAdvanced::urlSchemeDescription(), std::nullopt,
                                        m_urlScheme));

    QWidget* diagnostics = form->addSection(L10n::PreferencesAdvanced::diagnosticsSection());
    m_diagnostics = new QCheckBox;
    new ToggleSettingBinding(defaults, DiagnosticsSettings::enabled, m_diagnostics);
    SettingsForm::addRow(diagnostics,
                         new SettingRow(QStringLiteral("doc.text.magnifyingglass"),
                                        L10n::PreferencesAdvanced::diagnosticLoggingTitle(),
                                        L10n::PreferencesAdvanced::diagnosticLoggingDescription(),
                                        std::nullopt, m_diagnostics));
    m_retention = new QSpinBox;
    m_retention->setSuffix(QLatin1Char(' ') + L10n::PreferencesGeneral::daysUnit());
    m_retention->setFixedWidth(120);
    m_retention->setAlignment(Qt::AlignRight);
    // The binding is made before the row because the row's first description is built from the
    // binding's value. It covers 1 to 30 days.
    auto* retention =
        new StepperSettingBinding(defaults, DiagnosticsSettings::retentionDays, 1, 30, m_retention);
    m_retentionRow = new SettingRow(
        QStringLiteral("calendar.badge.clock"), L10n::PreferencesAdvanced::logRetentionTitle(),
        L10n::PreferencesGeneral::logRetentionDescription(retention->value()), std::nullopt, m_retention);
    SettingsForm::addRow(diagnostics, m_retentionRow);
    // An edit in this pane and a change made elsewhere run the same handler, so the description,
    // the cleanup and the measured size follow the setting either way.
    connect(retention, &SettingBinding::edited, this, &AdvancedSettingsView::retentionChanged);
    connect(retention, &SettingBinding::changedElsewhere, this, &AdvancedSettingsView::retentionChanged);

    auto* openFolder = new QPushButton(L10n::PreferencesAdvanced::openFolderButton());
    // The row says it is calculating until the first measurement, started when the pane is shown,
    // comes back.
    m_logFilesRow = new SettingRow(QStringLiteral("folder"), L10n::PreferencesAdvanced::logFilesTitle(),
                                   L10n::PreferencesAdvanced::calculating(), std::nullopt, openFolder);
    SettingsForm::addRow(diagnostics, m_logFilesRow);
    connect(openFolder, &QPushButton::clicked, this, &AdvancedSettingsView::revealLogFolder);
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored, and are skipped. When the application itself shows the pane, access and log size are
// read afresh, as both can change while it is hidden.
void AdvancedSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    refreshConfigAccessState();
    updateLogSize();
}

// The cleanup is requested before the new measurement starts, so that files it removes need not be
// counted.
void AdvancedSettingsView::retentionChanged() {
    m_retentionRow->setDescription(L10n::PreferencesGeneral::logRetentionDescription(m_retention->value()));
    if (m_deps.performLogCleanup)
        m_deps.performLogCleanup();
    updateLogSize();
}

// Runs on a worker thread, so it works from its argument alone and touches no widget or member.
// Subfolders are not entered: files of 1000 and 500 bytes beside a subfolder holding 2000 add up
// to 1500.
QString AdvancedSettingsView::measureLogFolder(const QString& directory) {
    const QDir dir(directory);
    if (!dir.exists() || !QFileInfo(directory).isReadable())
        return L10n::PreferencesAdvanced::noLogs();
    qint64 total = 0;
    // The Hidden flag brings dot files into the total; directories are listed too but add 0.
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        total += entry.isFile() ? entry.size() : 0;
    // A folder that holds only empty files reads the same as one that is missing or unreadable.
    if (total == 0)
        return L10n::PreferencesAdvanced::noLogs();
    return ByteCountFormatter::string(total);
}

void AdvancedSettingsView::updateLogSize() {
    // The watcher is the pane's: a pane that is gone hears nothing. Only the latest measurement shows.
    const quint64 id = ++m_measurement;
    // QtConcurrent::run copies the directory string into the task, so the measurement does not
    // depend on the pane staying alive.
    whenFinished(QtConcurrent::run(&AdvancedSettingsView::measureLogFolder, m_deps.logDirectory), this,
                 [this, id](const QString& text) {
                     // If measurements 4 and 5 are both running and 4 finishes last, m_measurement
                     // is already 5, so the older text is dropped and cannot overwrite the newer
                     // one.
                     if (id != m_measurement)
                         return;
                     m_logFilesRow->setDescription(text);
                     Q_EMIT logSizeTextChanged(text);
                 });
}

void AdvancedSettingsView::revealLogFolder() {
    // A folder that cannot be made is still handed over; the file manager says what it finds.
    QDir().mkpath(m_deps.logDirectory);
    if (m_deps.fileManager)
        m_deps.fileManager->revealItem(m_deps.logDirectory);
}

// Picks the first usable text: the given one unless it is blank, then the fallback, then a general
// "finished" text. Backend errors can therefore be passed in as they are, with the fallback
// covering an empty message.
void AdvancedSettingsView::showNotice(const QString& text, const std::optional<QString>& fallback,
                                      AppToastStyle style) {
    const QString shown =
        !text.trimmed().isEmpty() ? text : fallback.value_or(L10n::PreferencesAdvanced::operationFinished());
    // Toasts leave no trace of their own; the log keeps what the user was told.
    logDebug(DiagnosticLogCategory::preferences, QStringLiteral("Settings notice shown"),
             LogContext{{QStringLiteral("message"), shown}});
    // Successes stay for 2.4 seconds; warnings and errors stay for 4 so that there is time to read
    // them.
    if (m_deps.presentNotice)
        m_deps.presentNotice(shown, style, style == AppToastStyle::success ? 2.4 : 4.0);
}

// ---- Backup section ----

void AdvancedSettingsView::installDefaultDialogs() {
    // Each callback is filled in only where the caller left it empty, so one supplied through
    // Dependencies is kept.
    const QString tomlFilter = QStringLiteral("TOML (*.toml)");
    // Adapts a callback for one optional file to a panel that reports a list of URLs: an empty
    // list becomes nullopt, otherwise the first entry counts. The callback is captured by value
    // because the panel can answer after the caller's reference is gone.
    const auto firstChosen = [](const Dependencies::ChosenFile& chosen) {
        return [chosen](const QList<QUrl>& urls) {
            chosen(urls.isEmpty() ? std::nullopt : std::optional(urls.constFirst()));
        };
    };
    if (!m_deps.chooseImportFile)
        m_deps.chooseImportFile = [this, tomlFilter, firstChosen](const Dependencies::ChosenFile& chosen) {
            auto* dialog = new QFileDialog(window(), L10n::PreferencesAdvanced::importPanelTitle());
            dialog->setOption(QFileDialog::DontUseNativeDialog);
            // Only a file that already exists can be picked, so the import is not handed a name
            // that was merely typed.
            dialog->setFileMode(QFileDialog::ExistingFile);
            dialog->setNameFilter(tomlFilter);
            SheetMessageBox::openPanel(dialog, this, firstChosen(chosen));
        };
    if (!m_deps.chooseExportFile)
        m_deps.chooseExportFile = [this, tomlFilter, firstChosen](const QUrl& directory,
                                                                  const Dependencies::ChosenFile& chosen) {
            auto* dialog = new QFileDialog(window(), L10n::PreferencesAdvanced::exportPanelTitle(),
                                           directory.toLocalFile());
            dialog->setOption(QFileDialog::DontUseNativeDialog);
            dialog->setAcceptMode(QFileDialog::AcceptSave);
            dialog->setNameFilter(tomlFilter);
            // A name typed without a suffix gets one: "backup" is returned as "backup.toml".
            dialog->setDefaultSuffix(QStringLiteral("toml"));
            dialog->selectFile(QStringLiteral("config.toml"));
            SheetMessageBox::openPanel(dialog, this, firstChosen(chosen));
        };
    if (!m_deps.confirmImport)
        m_deps.confirmImport = [this](const QString& changes, const std::function<void(bool)>& agreed) {
            auto* box =
                new QMessageBox(QMessageBox::Question, L10n::PreferencesAdvanced::importPreviewTitle(),
                                changes, QMessageBox::NoButton, window());
            box->setText(L10n::PreferencesAdvanced::importPreviewTitle());
            box->setInformativeText(changes);
            box->addButton(L10n::Common::cancel(), QMessageBox::RejectRole);
            QPushButton* import =
                box->addButton(L10n::PreferencesAdvanced::importButton(), QMessageBox::AcceptRole);
            // The answer is yes only if the clicked button is the import button itself; Cancel or
            // any other way of closing the box gives false.
            SheetMessageBox::open(box, this,
                                  [import, agreed](QAbstractButton* clicked) { agreed(clicked == import); });
        };
    if (!m_deps.confirmRestore)
        m_deps.confirmRestore = [this](const std::function<void(bool)>& confirmed) {
            auto* box = new QMessageBox(QMessageBox::Warning,
                                        L10n::PreferencesAdvanced::restoreDefaultsConfirmationTitle(),
                                        L10n::PreferencesAdvanced::restoreDefaultsConfirmationTitle(),
                                        QMessageBox::NoButton, window());
            box->setInformativeText(L10n::PreferencesAdvanced::restoreDefaultsConfirmationMessage());
            box->addButton(L10n::Common::cancel(), QMessageBox::RejectRole);
            // As in the import question, the button's pointer is kept to compare with the one
            // clicked, so everything except this button leaves the settings alone.
            QPushButton* restore = box->addButton(L10n::PreferencesAdvanced::restoreDefaultsConfirmButton(),
                                                  QMessageBox::DestructiveRole);
            SheetMessageBox::open(
                box, this, [restore, confirmed](QAbstractButton* clicked) { confirmed(clicked == restore); });
        };
    // This question has three answers, so it reports a SyncChoice where the other two report a
    // bool.
    if (!m_deps.askSyncConfirmation)
        m_deps.askSyncConfirmation = [this](const std::function<void(SyncChoice)>& chosen) {
            auto* box = new QMessageBox(
                QMessageBox::Warning, L10n::PreferencesAdvanced::configSyncConfirmationTitle(),
                L10n::PreferencesAdvanced::configSyncConfirmationTitle(), QMessageBox::NoButton, window());
            box->setInformativeText(L10n::PreferencesAdvanced::configSyncConfirmationMessage());
            QPushButton* cancel = box->addButton(L10n::Common::cancel(), QMessageBox::RejectRole);
            QPushButton* existing =
                box->addButton(L10n::mnemonicSafe(L10n::PreferencesAdvanced::openExistingConfigButton()),
                               QMessageBox::ActionRole);
            QPushButton* sync =
                box->addButton(L10n::mnemonicSafe(L10n::PreferencesAdvanced::syncConfigConfirmButton()),
                               QMessageBox::DestructiveRole);
            // Names Cancel as the button Escape stands for, so dismissing the box from the
            // keyboard cannot sync or open anything.
            box->setEscapeButton(cancel);
            SheetMessageBox::open(box, this, [sync, existing, chosen](QAbstractButton* clicked) {
                // Whatever is neither of the two action buttons falls through to cancel, which
                // also clears the pending file in answerSyncConfirmation().
                chosen(clicked == sync       ? SyncChoice::syncAndOpen
                       : clicked == existing ? SyncChoice::openExisting
                                             : SyncChoice::cancel);
            });
        };
    if (!m_deps.openFile)
        m_deps.openFile = [](const QUrl& file) -> ConfigurationBackupBackend::Result<void> {
            // xdg-open tells only whether it could be asked.
            if (QDesktopServices::openUrl(file))
                return {};
            return std::unexpected(L10n::PreferencesAdvanced::openConfigUnavailable());
        };
}

void AdvancedSettingsView::buildBackupSection(QWidget* section) {
    ConfigurationBackupBackend* backend = m_deps.configuration;
    // Has to be set before the badge is made further down, since effectiveConfigSyncStatus() reads
    // it.
    m_needsConfigAccess = backend->needsUserSelectedConfigAccess();
    // The row is built even when access is fine and then only shown or hidden, so a later loss of
    // access can bring it up without rebuilding the form. Passing false means the grant does not
    // go on to open the config file.
    m_accessWarning = new AdvancedConfigAccessWarningRow(backend->suggestedConfigDirectoryURL().toLocalFile(),
                                                         [this] { grantConfigAccess(false); });
    SettingsForm::addRow(section, m_accessWarning);

    auto* import = backupButton(L10n::PreferencesAdvanced::importButton());
    import->setDefault(true);
    SettingsForm::addRow(section, new SettingRow(QStringLiteral("square.and.arrow.down"),
                                                 L10n::PreferencesAdvanced::importTitle(),
                                                 L10n::PreferencesAdvanced::importDescription(), std::nullopt,
                                                 import));
    auto* exporting = backupButton(L10n::PreferencesAdvanced::exportButton());
    SettingsForm::addRow(section, new SettingRow(QStringLiteral("square.and.arrow.up"),
                                                 L10n::PreferencesAdvanced::exportTitle(),
                                                 L10n::PreferencesAdvanced::exportDescription(), std::nullopt,
                                                 exporting));
    auto* restore = backupButton(L10n::PreferencesAdvanced::restoreDefaultsButton());
    SettingsForm::addRow(section, new SettingRow(QStringLiteral("arrow.counterclockwise.circle"),
                                                 L10n::PreferencesAdvanced::restoreDefaultsTitle(),
                                                 L10n::PreferencesAdvanced::restoreDefaultsDescription(),
                                                 std::nullopt, restore));
    import->setAccessibleName(L10n::PreferencesAdvanced::importTitle());
    // These replace the names set by backupButton(), so the accessible name is the title of the
    // row and not just the short button text.
    exporting->setAccessibleName(L10n::PreferencesAdvanced::exportTitle());
    restore->setAccessibleName(L10n::PreferencesAdvanced::restoreDefaultsTitle());

    auto* syncControls = new QWidget;
    auto* syncLayout = new QHBoxLayout(syncControls);
    syncLayout->setContentsMargins(0, 0, 0, 0);
    syncLayout->setSpacing(10);
    m_syncBadge = new StatusBadge(configSyncBadgeConfiguration(effectiveConfigSyncStatus()));
    m_syncNow = backupButton(L10n::PreferencesAdvanced::syncNowButton());
    syncLayout->addWidget(m_syncBadge);
    syncLayout->addWidget(m_syncNow);
    // The description starts empty; the updateBackupControls() call at the end of this method
    // fills it in.
    m_syncStatusRow = new SettingRow(QStringLiteral("arrow.triangle.2.circlepath"),
                                     L10n::PreferencesAdvanced::configSyncStatusTitle(), QString(),
                                     std::nullopt, syncControls);
    SettingsForm::addRow(section, m_syncStatusRow);

    auto* openRow = new QWidget;
    auto* openLayout = new QHBoxLayout(openRow);
    openLayout->setContentsMargins(0, 0, 0, 0);
    openLayout->addStretch(1);
    auto* open = backupButton(L10n::PreferencesAdvanced::openConfigButton());
    open->setFlat(true);
    open->setCursor(Qt::PointingHandCursor);
    open->setForegroundRole(QPalette::Link);
    openLayout->addWidget(open);
    SettingsForm::addRow(section, openRow);

    // The buttons that are locked together while access is missing. The grant button in the
    // warning row is left out, because it must stay usable to end that state.
    m_backupButtons = {import, exporting, restore, m_syncNow, open};
    connect(import, &QPushButton::clicked, this, &AdvancedSettingsView::importConfig);
    connect(exporting, &QPushButton::clicked, this, &AdvancedSettingsView::exportConfig);
    connect(restore, &QPushButton::clicked, this, &AdvancedSettingsView::requestRestoreDefaults);
    connect(m_syncNow, &QPushButton::clicked, this, &AdvancedSettingsView::syncConfigNow);
    // The empty qOverload selects the version without arguments, which syncs before opening; the
    // other overload opens a given file directly.
    connect(open, &QPushButton::clicked, this, qOverload<>(&AdvancedSettingsView::openConfigFile));
    connect(backend, &ConfigurationBackupBackend::syncStatusChanged, this,
            &AdvancedSettingsView::updateBackupControls);
    // Comes last because it uses the warning row, the status row, the badge and the button list
    // set above.
    updateBackupControls();
}

// Redraws the section from the last known access state and the current sync status. It does not
// ask the backend about access again; refreshConfigAccessState() does that and then calls this.
void AdvancedSettingsView::updateBackupControls() {
    if (!m_deps.configuration)
        return;
    m_accessWarning->setVisible(m_needsConfigAccess);
    const QString help =
        m_needsConfigAccess ? L10n::PreferencesAdvanced::configAccessRequiredToast() : QString();
    for (QPushButton* button : m_backupButtons) {
        button->setEnabled(!m_needsConfigAccess);
        button->setToolTip(help);
    }
    // Must follow the loop, which has just enabled this button along with the others. With access
    // granted and a sync running, the loop turns it on and this line turns it off again.
    m_syncNow->setEnabled(!m_needsConfigAccess && !isConfigSyncing());
    // One status is read and used for both the row's text and the badge, so the two describe the
    // same moment.
    const SyncStatus status = effectiveConfigSyncStatus();
    m_syncStatusRow->setDescription(configSyncStatusDescription(status));
    m_syncBadge->setConfiguration(configSyncBadgeConfiguration(status));
}

// Access can change while the pane is open, so the actions call this first and do not rely on the
// value from construction.
void AdvancedSettingsView::refreshConfigAccessState() {
    if (!m_deps.configuration)
        return;
    m_needsConfigAccess = m_deps.configuration->needsUserSelectedConfigAccess();
    updateBackupControls();
}

// Refreshes the controls as a side effect, so the warning row appears at the same time as an
// action is turned down.
bool AdvancedSettingsView::backupActionsAreAvailable(bool showNoticeWhenNot) {
    refreshConfigAccessState();
    if (m_needsConfigAccess && showNoticeWhenNot)
        showNotice(L10n::PreferencesAdvanced::configAccessRequiredToast(), std::nullopt,
                   AppToastStyle::warning);
    return !m_needsConfigAccess;
}

// The worst issue decides: two warnings and one error give the error style. A list without an
// error still gives the warning style, whatever its severities, and only an empty list counts as
// success.
AppToastStyle AdvancedSettingsView::noticeStyle(const QList<ZelkConfigurationIssue>& issues) {
    if (issues.isEmpty())
        return AppToastStyle::success;
    const bool anyError = std::ranges::any_of(issues, [](const ZelkConfigurationIssue& i) {
        return i.severity == ZelkConfigurationIssueSeverity::error;
    });
    return anyError ? AppToastStyle::error : AppToastStyle::warning;
}

// Errors are checked first, then warnings, then success. With one error and three warnings the
// text speaks of the one error and does not mention the warnings.
QString AdvancedSettingsView::noticeSummary(const ZelkConfigurationImportResult& result,
                                            const QString& successMessage) {
    const auto count = [&](ZelkConfigurationIssueSeverity severity) {
        return qint64(std::ranges::count_if(
            result.issues, [&](const ZelkConfigurationIssue& i) { return i.severity == severity; }));
    };
    if (result.hasErrors()) {
        // The count, and on a line of its own the first error, which names its key.
        const auto first = std::ranges::find_if(result.issues, [](const ZelkConfigurationIssue& i) {
            return i.severity == ZelkConfigurationIssueSeverity::error;
        });
        // The iterator is dereferenced without comparing it to the end, which relies on
        // hasErrors() being true only if the list holds an issue of error severity.
        return L10n::PreferencesAdvanced::importFailedWithErrors(
                   count(ZelkConfigurationIssueSeverity::error)) +
               u'\n' + first->message;
    }
    if (const qint64 warnings = count(ZelkConfigurationIssueSeverity::warning); warnings > 0)
        return L10n::PreferencesAdvanced::importedWithWarnings(result.appliedChangeCount, warnings);
    return successMessage;
}

// Reduces a grant's outcome to a list that noticeStyle() can judge. The issues of an import come
// first; without an import, a failure that carries a message becomes a single error issue.
QList<ZelkConfigurationIssue>
AdvancedSettingsView::issues(const ConfigurationBackupBackend::GrantOutcome& outcome) {
    if (outcome.importResult)
        return outcome.importResult->issues;
    if (outcome.failed && outcome.errorMessage)
        return {ZelkConfigurationIssue::make(ZelkConfigurationIssueSeverity::error, *outcome.errorMessage)};
    return {};
}

// Serves the dry run as well as the real import. The success text passed here is used only when
// there are neither errors nor warnings.
void AdvancedSettingsView::showImportNotice(const ZelkConfigurationImportResult& result) {
    showNotice(noticeSummary(result, L10n::PreferencesAdvanced::importSucceeded()), std::nullopt,
               noticeStyle(result.issues));
}

// Only a restore without issues to count shows the restore wording; with warnings, noticeSummary()
// uses the same text as an import.
void AdvancedSettingsView::showRestoreNotice(const ZelkConfigurationImportResult& result) {
    if (result.hasErrors()) {
        showImportNotice(result);
        return;
    }
    showNotice(noticeSummary(result, L10n::PreferencesAdvanced::restoreDefaultsSucceeded()), std::nullopt,
               noticeStyle(result.issues));
}

void AdvancedSettingsView::showGrantNotice(const ConfigurationBackupBackend::GrantOutcome& outcome) {
    const AppToastStyle style = noticeStyle(issues(outcome));
    // An import result is reported ahead of the failed flag, since its issues say more than the
    // flag does.
    if (outcome.importResult) {
        showNotice(noticeSummary(*outcome.importResult, L10n::PreferencesAdvanced::configAccessReady()),
                   std::nullopt, style);
    } else if (outcome.failed) {
        const auto found = issues(outcome);
        showNotice(found.isEmpty() ? L10n::PreferencesAdvanced::openConfigUnavailable()
                                   : found.first().message,
                   std::nullopt, style);
    } else {
        showNotice(L10n::PreferencesAdvanced::configAccessReady(), std::nullopt, style);
    }
}

void AdvancedSettingsView::grantConfigAccess(bool openAfterGrant) {
    // The grant call can run a folder panel and its event loop, during which this pane may be
    // deleted. The QPointer is then null, and no member may be used after that.
    QPointer<AdvancedSettingsView> self(this);
    const auto granted = m_deps.configuration->grantSuggestedConfigAccess();
    if (!self)
        return; // the pane went while the folder panel was open
    // The result has three layers: an error, an empty optional, or an outcome. An error is shown
    // with a fallback in case its text is blank.
    if (!granted) {
        showNotice(granted.error(), L10n::PreferencesAdvanced::openConfigUnavailable(), AppToastStyle::error);
        return;
    }
    // An empty optional means there is no outcome to report, so the pane stays as it was and no
    // notice appears.
    if (!*granted)
        return;
    // Access is read again before the notice, so the buttons are already unlocked when the user
    // reads that the folder is ready.
    refreshConfigAccessState();
    showGrantNotice(**granted);
    if (openAfterGrant)
        openConfigFile();
}

void AdvancedSettingsView::importConfig() {
    if (!backupActionsAreAvailable(true))
        return;
    // The chooser may answer after the pane is gone, so the callback holds a QPointer and not a
    // bare this. The other callbacks in this section follow the same pattern.
    QPointer<AdvancedSettingsView> self(this);
    m_deps.chooseImportFile([self](const std::optional<QUrl>& file) {
        if (self && file && !file->isEmpty())
            self->importFile(*file);
    });
}

void AdvancedSettingsView::importFile(const QUrl& file) {
    ConfigurationBackupBackend* backend = m_deps.configuration;
    // A dry run first: a backup with errors changes nothing, and a good one says what it changes
    // before anything is replaced. A file that cannot be read is left to the import to report.
    if (const std::optional<QString> text = readBackupText(file)) {
        const ZelkConfigurationImportResult dryRun = backend->validateTOML(*text);
        // Warnings alone do not stop here; they are reported after the import. Only errors end it
        // before the user is asked.
        if (dryRun.hasErrors()) {
            showImportNotice(dryRun);
            return;
        }
        // The current settings are taken before the import, as afterwards there would be nothing
        // left to compare with. If no preview can be made, the question is still asked, with an
        // empty list of changes.
        const auto preview = ConfigImportPreview::make(backend->currentSettingsTOML(), *text);
        m_deps.confirmImport(preview ? preview->message() : QString(),
                             [self = QPointer<AdvancedSettingsView>(this), file](bool agreed) {
                                 if (self && agreed)
                                     self->replaceConfig(file);
                             });
        // From here the confirmation callback carries on. Falling through would replace the
        // configuration before the user had answered.
        return;
    }
    replaceConfig(file);
}

// Failure shows in two ways: no result at all, reported with the backend's error text, or a result
// whose issues include errors, which showImportNotice() reports.
void AdvancedSettingsView::replaceConfig(const QUrl& file) {
    const auto result = m_deps.configuration->importBackupReplacingManagedConfig(file);
    if (!result) {
        showNotice(result.error(), L10n::PreferencesAdvanced::importFailed(), AppToastStyle::error);
        return;
    }
    showImportNotice(*result);
}

void AdvancedSettingsView::exportConfig() {
    if (!backupActionsAreAvailable(true))
        return;
    QPointer<AdvancedSettingsView> self(this);
    m_deps.chooseExportFile(m_deps.configuration->suggestedConfigDirectoryURL(),
                            [self](const std::optional<QUrl>& file) {
                                if (self && file && !file->isEmpty())
                                    self->exportFile(*file);
                            });
}

// A failed write leaves the remembered access untouched, because the method returns before that
// step.
void AdvancedSettingsView::exportFile(const QUrl& file) {
    if (const auto written = m_deps.configuration->exportTo(file); !written) {
        showNotice(written.error(), L10n::PreferencesAdvanced::exportFailed(), AppToastStyle::error);
        return;
    }
    // Done only after a successful write, and before the refresh, so that the refresh sees any
    // change in access it brings.
    m_deps.configuration->rememberConfigFileAccess(file);
    refreshConfigAccessState();
    showNotice(L10n::PreferencesAdvanced::exportSucceeded(), std::nullopt, AppToastStyle::success);
}

void AdvancedSettingsView::requestRestoreDefaults() {
    if (!backupActionsAreAvailable(true))
        return;
    QPointer<AdvancedSettingsView> self(this);
    m_deps.confirmRestore([self](bool confirmed) {
        // Access is checked again after the answer, since it may have been lost while the question
        // was open.
        if (self && confirmed && self->backupActionsAreAvailable(true))
            self->restoreDefaults();
    });
}

void AdvancedSettingsView::restoreDefaults() {
    const auto result = m_deps.configuration->restoreDefaultsReplacingManagedConfig();
    if (!result) {
        showNotice(result.error(), L10n::PreferencesAdvanced::restoreDefaultsFailed(), AppToastStyle::error);
        return;
    }
    showRestoreNotice(*result);
}

// ---- Sync status and opening ----

AdvancedSettingsView::SyncStatus AdvancedSettingsView::effectiveConfigSyncStatus() const {
    // Missing access takes precedence over the backend's own status: even if the last sync went
    // well, the row and badge ask for permission. Without a backend the result is a default
    // status.
    if (m_needsConfigAccess)
        return {SyncStatus::Kind::needsPermission, {}, {}};
    return m_deps.configuration ? m_deps.configuration->syncStatus() : SyncStatus{};
}

// Shows the time of day only, in local time and the user's short format: 14:05 UTC reads 16:05 at
// UTC+2 in a 24-hour locale. A sync from an earlier day therefore shows no date.
QString AdvancedSettingsView::configSyncTimeText(const QDateTime& date) {
    return QLocale().toString(date.toLocalTime().time(), QLocale::ShortFormat);
}

// The date is used only for upToDate and synced, and the message only for failed, where a blank
// one gives way to a general text.
QString AdvancedSettingsView::configSyncStatusDescription(const SyncStatus& status) {
    using K = SyncStatus::Kind;
    // There is no default case, so compilers that check enum switches can warn when a new kind is
    // added without a text.
    switch (status.kind) {
    case K::upToDate:
        return L10n::PreferencesAdvanced::configSyncUpToDateDescription(configSyncTimeText(status.date));
    case K::synced:
        return L10n::PreferencesAdvanced::configSyncSyncedDescription(configSyncTimeText(status.date));
    case K::conflict:
        return L10n::PreferencesAdvanced::configSyncNeedsConfirmation();
    case K::failed:
        return status.message.trimmed().isEmpty() ? L10n::PreferencesAdvanced::openConfigUnavailable()
                                                  : status.message;
    case K::idle:
        return L10n::PreferencesAdvanced::configSyncIdleDescription();
    case K::scheduled:
        return L10n::PreferencesAdvanced::configSyncQueuedDescription();
    case K::syncing:
        return L10n::PreferencesAdvanced::configSyncWritingDescription();
    case K::needsPermission:
        return L10n::PreferencesAdvanced::configAccessRequiredToast();
    }
    return {};
}

StatusBadge::Configuration AdvancedSettingsView::configSyncBadgeConfiguration(const SyncStatus& status) {
    using K = SyncStatus::Kind;
    const QColor green(52, 199, 89), orange(255, 149, 0), red(255, 59, 48), blue(0, 122, 255);
    // The symbol is optional because the syncing badge shows progress in its place; the other
    // kinds pass a symbol and leave progress off.
    const auto badge = [](QString label, std::optional<QString> symbol, QColor tint, bool progress = false) {
        return StatusBadge::Configuration{std::move(label), std::move(symbol), tint,
                                          StatusBadge::Style::pill(), progress};
    };
    switch (status.kind) {
    case K::upToDate:
    case K::synced:
    // Idle shares the green badge of a finished sync; the row's description is what tells them
    // apart.
    case K::idle:
        return badge(L10n::PreferencesAdvanced::configSyncBadgeSynced(),
                     QStringLiteral("checkmark.circle.fill"), green);
    case K::conflict:
        return badge(L10n::PreferencesAdvanced::configSyncBadgeReviewNeeded(),
                     QStringLiteral("exclamationmark.triangle.fill"), orange);
    case K::failed:
        return badge(L10n::PreferencesAdvanced::configSyncBadgeFailed(), QStringLiteral("xmark.octagon.fill"),
                     red);
    case K::scheduled:
        return badge(L10n::PreferencesAdvanced::configSyncBadgeQueued(), QStringLiteral("clock.fill"), blue);
    case K::syncing:
        return badge(L10n::PreferencesAdvanced::configSyncBadgeSyncing(), std::nullopt, blue, true);
    case K::needsPermission:
        return badge(L10n::PreferencesAdvanced::configSyncBadgeAccessNeeded(), QStringLiteral("lock.fill"),
                     orange);
    }
    return {};
}

// Keeps the file and the signature seen by this sync attempt until the user answers. A later
// question overwrites both, so there is one pending file at a time.
void AdvancedSettingsView::presentSyncConfirmation(const ZelkConfigurationSyncResult& result) {
    m_pendingConfigSyncURL = result.fileURL;
    m_pendingConfigSyncSignature = result.observedFileSignature;
    QPointer<AdvancedSettingsView> self(this);
    m_deps.askSyncConfirmation([self](SyncChoice choice) {
        if (self)
            self->answerSyncConfirmation(choice);
    });
}

// Each answer ends with the pending pair cleared: cancel does it here, and the other two do it in
// the methods they call.
void AdvancedSettingsView::answerSyncConfirmation(SyncChoice choice) {
    switch (choice) {
    case SyncChoice::cancel:
        m_pendingConfigSyncURL.reset();
        m_pendingConfigSyncSignature.reset();
        break;
    case SyncChoice::openExisting:
        openPendingConfigWithoutSync();
        break;
    case SyncChoice::syncAndOpen:
        syncPendingConfigAndOpen();
        break;
    }
}

void AdvancedSettingsView::syncConfigNow() {
    refreshConfigAccessState();
    // Returns without a toast, because the refresh above has just put the access warning and the
    // status row in view.
    if (m_needsConfigAccess)
        return;
    const auto result = m_deps.configuration->syncNow(ConfigurationBackupBackend::SyncReason::manual);
    if (!result) {
        // The status row shows the failure.
        logSyncFailure(QStringLiteral("Manual config.toml sync failed"), result.error());
        return;
    }
    // Only a conflict needs an answer from the user. The other outcomes reach the row and badge
    // through the syncStatusChanged connection.
    if (result->status == ZelkConfigurationSyncStatus::needsConfirmation)
        presentSyncConfirmation(*result);
}

void AdvancedSettingsView::openConfigFile() {
    refreshConfigAccessState();
    if (m_needsConfigAccess)
        return;
    // Settings changed since the last sync go into the file before it opens.
    const auto result = m_deps.configuration->syncNow(ConfigurationBackupBackend::SyncReason::openConfig);
    // A failed sync stops the opening too, so the user is not shown a file that lacks the latest
    // settings.
    if (!result) {
        logSyncFailure(QStringLiteral("Open config.toml sync failed"), result.error());
        return;
    }
    switch (result->status) {
    case ZelkConfigurationSyncStatus::alreadyCurrent:
    case ZelkConfigurationSyncStatus::synced:
        openConfigFile(result->fileURL);
        break;
    // The opening is put off, not dropped: the user's answer leads on to one of the two pending
    // methods, which open the file.
    case ZelkConfigurationSyncStatus::needsConfirmation:
        presentSyncConfirmation(*result);
        break;
    // Nothing is opened or announced without permission.
    case ZelkConfigurationSyncStatus::permissionRequired:
        break;
    }
}

// The common last step for a synced file, an existing file opened as it is and a file written
// after confirmation. It does not sync, so callers must have done so or chosen not to.
void AdvancedSettingsView::openConfigFile(const QUrl& file) {
    const auto opened = m_deps.openFile(file);
    if (opened)
        showNotice(L10n::PreferencesAdvanced::openConfigSucceeded(), std::nullopt, AppToastStyle::success);
    else
        showNotice(opened.error(), L10n::PreferencesAdvanced::openConfigUnavailable(), AppToastStyle::error);
}

void AdvancedSettingsView::openPendingConfigWithoutSync() {
    if (!m_pendingConfigSyncURL)
        return;
    // The URL is copied before the reset, since the reset destroys the value held in the optional.
    const QUrl file = *m_pendingConfigSyncURL;
    m_pendingConfigSyncURL.reset();
    m_pendingConfigSyncSignature.reset();
    openConfigFile(file);
}

void AdvancedSettingsView::syncPendingConfigAndOpen() {
    if (!m_pendingConfigSyncURL)
        return;
    // Both values are taken out before the sync runs, so a failure leaves nothing pending and a
    // second call returns at the check above.
    const std::optional<QUrl> file = std::exchange(m_pendingConfigSyncURL, std::nullopt);
    const std::optional<QString> signature = std::exchange(m_pendingConfigSyncSignature, std::nullopt);
    // The signature goes back with the file, so the backend knows which state of the file the
    // user's answer was about.
    const auto written = m_deps.configuration->syncCurrentSettingsAfterConfirmation(file, signature);
    if (!written) {
        logSyncFailure(QStringLiteral("Confirmed config.toml sync failed"), written.error());
        return;
    }
    // Opens the URL the backend returns, not the one that was pending.
    openConfigFile(*written);
}

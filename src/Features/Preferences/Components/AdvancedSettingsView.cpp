#include "AdvancedSettingsView.h"

#include "SettingRow.h"
#include "SettingsForm.h"
#include "StepperSettingBinding.h"
#include "ToggleSettingBinding.h"

#include "Platform/FileManager/FileManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogCleanupScheduler.h"
#include "Shared/Localization/L10n.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

AdvancedSettingsView::Dependencies AdvancedSettingsView::standard() {
    Dependencies d;
    d.defaults = &UserDefaults::standard();
    d.logDirectory = DiagnosticLogger::shared().logDirectory();
    d.performLogCleanup = [] { LogCleanupScheduler::shared().performCleanupNow(); };
    d.fileManager = &FileManager::shared();
    d.presentNotice = [](const QString& message, AppToastStyle style, double seconds) {
        AppToastManager::shared().show(message, style, AppToastPosition::bottomCenter, seconds,
                                       AppToastVariant::regular, AppToastIconMode::symbol);
    };
    return d;
}

AdvancedSettingsView::AdvancedSettingsView(Dependencies deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)) {
    SettingsForm* form = SettingsForm::fill(this);
    UserDefaults& defaults = *m_deps.defaults;

    QWidget* integration = form->addSection(L10n::PreferencesAdvanced::integrationSection());
    m_urlScheme = new QCheckBox;
    new ToggleSettingBinding(defaults, urlSchemeEnabledKey, true, m_urlScheme);
    SettingsForm::addRow(integration,
                         new SettingRow(QStringLiteral("link"), L10n::PreferencesAdvanced::urlSchemeTitle(),
                                        L10n::PreferencesAdvanced::urlSchemeDescription(), std::nullopt,
                                        m_urlScheme));

    QWidget* diagnostics = form->addSection(L10n::PreferencesAdvanced::diagnosticsSection());
    m_diagnostics = new QCheckBox;
    new ToggleSettingBinding(defaults, diagnosticsEnabledKey, true, m_diagnostics);
    SettingsForm::addRow(diagnostics,
                         new SettingRow(QStringLiteral("doc.text.magnifyingglass"),
                                        L10n::PreferencesAdvanced::diagnosticLoggingTitle(),
                                        L10n::PreferencesAdvanced::diagnosticLoggingDescription(),
                                        std::nullopt, m_diagnostics));
    m_retention = new QSpinBox;
    m_retention->setSuffix(QStringLiteral("d"));
    m_retention->setFixedWidth(120);
    m_retention->setAlignment(Qt::AlignRight);
    auto* retention =
        new StepperSettingBinding(defaults, retentionDaysKey, defaultRetentionDays, 1, 30, m_retention);
    m_retentionRow = new SettingRow(
        QStringLiteral("calendar.badge.clock"), L10n::PreferencesAdvanced::logRetentionTitle(),
        L10n::PreferencesGeneral::logRetentionDescription(retention->value()), std::nullopt, m_retention);
    SettingsForm::addRow(diagnostics, m_retentionRow);
    connect(retention, &SettingBinding::edited, this, &AdvancedSettingsView::retentionChanged);
    connect(retention, &SettingBinding::changedElsewhere, this, &AdvancedSettingsView::retentionChanged);

    auto* openFolder = new QPushButton(L10n::PreferencesAdvanced::openFolderButton());
    m_logFilesRow = new SettingRow(QStringLiteral("folder"), L10n::PreferencesAdvanced::logFilesTitle(),
                                   L10n::PreferencesAdvanced::calculating(), std::nullopt, openFolder);
    SettingsForm::addRow(diagnostics, m_logFilesRow);
    connect(openFolder, &QPushButton::clicked, this, &AdvancedSettingsView::revealLogFolder);
}

void AdvancedSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        updateLogSize();
}

void AdvancedSettingsView::retentionChanged() {
    m_retentionRow->setDescription(L10n::PreferencesGeneral::logRetentionDescription(m_retention->value()));
    if (m_deps.performLogCleanup)
        m_deps.performLogCleanup();
    updateLogSize();
}

QString AdvancedSettingsView::measureLogFolder(const QString& directory) {
    const QDir dir(directory);
    if (!dir.exists() || !QFileInfo(directory).isReadable())
        return L10n::PreferencesAdvanced::noLogs();
    qint64 total = 0;
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        total += entry.isFile() ? entry.size() : 0;
    if (total == 0)
        return L10n::PreferencesAdvanced::noLogs();
    // Decimal units, as file sizes are shown elsewhere on the desktop.
    return QLocale().formattedDataSize(total, total < 1000 * 1000 ? 0 : 1, QLocale::DataSizeSIFormat);
}

void AdvancedSettingsView::updateLogSize() {
    // The watcher is the pane's: a pane that is gone hears nothing. Only the latest measurement shows.
    const quint64 id = ++m_measurement;
    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, id] {
        watcher->deleteLater();
        if (id != m_measurement)
            return;
        const QString text = watcher->result();
        m_logFilesRow->setDescription(text);
        Q_EMIT logSizeTextChanged(text);
    });
    watcher->setFuture(QtConcurrent::run(&AdvancedSettingsView::measureLogFolder, m_deps.logDirectory));
}

void AdvancedSettingsView::revealLogFolder() {
    // A folder that cannot be made is still handed over; the file manager says what it finds.
    QDir().mkpath(m_deps.logDirectory);
    if (m_deps.fileManager)
        m_deps.fileManager->revealItem(m_deps.logDirectory);
}

void AdvancedSettingsView::showNotice(const QString& text, const std::optional<QString>& fallback,
                                      AppToastStyle style) {
    const QString shown =
        !text.trimmed().isEmpty() ? text : fallback.value_or(L10n::PreferencesAdvanced::operationFinished());
    if (m_deps.presentNotice)
        m_deps.presentNotice(shown, style, style == AppToastStyle::success ? 2.4 : 4.0);
}

/*
 * Lays out the general settings pane and keeps its controls in step with several sources of state.
 * Sounds and the menu bar icon are bound to the defaults store, while the login item, the updater
 * and the theme are reached through the injected dependencies. Values with no change signal wired
 * here are read again each time the pane appears, with the checkboxes' signals blocked so that
 * reading does not write back. The save location row follows its key in the store, so choosing a
 * folder needs no update of the row.
 */
#include "GeneralSettingsView.h"

#include "AppearanceModePicker.h"
#include "PreferencesLanguageSettingRow.h"
#include "SettingRow.h"
#include "SettingsForm.h"
#include "ToggleSettingBinding.h"

#include "Features/Preferences/Managers/LoginItemManager.h"
#include "Features/Splash/SplashSettings.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Updates/SoftwareUpdater.h"
#include "Services/Appearance/ThemeManager.h"
#include "Services/Configuration/ZelkConfigurationSyncedUpdater.h"
#include "Services/FileAccess/SandboxFileAccessManager.h"
#include "Shared/Localization/AppLanguageManager.h"
#include "Shared/Localization/L10n.h"
#include "Shared/Localization/Texts/PreferencesAbout.h"
#include "Shared/Localization/Texts/PreferencesGeneral.h"
#include "Shared/Models/ApplicationSettings.h"
#include "Shared/Services/SoundManager.h"
#include "Shared/Styles/DesignTokens.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QPushButton* makeGeneralButton(const QString& title) {
    // An ampersand in a button's text would mark a shortcut letter, so the shown text is made
    // mnemonic-safe while the accessible name keeps the plain title.
    auto* button = new QPushButton(L10n::mnemonicSafe(title));
    button->setAccessibleName(title);
    return button;
}

} // namespace

// Wires the pane to the application's shared services. setMenuBarIconVisible is not set here, so
// it stays empty unless the caller supplies it, and the constructor's handler tests it before
// calling.
GeneralSettingsView::Dependencies GeneralSettingsView::standard() {
    Dependencies d;
    d.defaults = &UserDefaults::standard();
    d.theme = &ThemeManager::shared();
    d.fileAccess = &SandboxFileAccessManager::shared();
    d.updater = &ZelkConfigurationSyncedUpdater::shared();
    d.language = &AppLanguageManager::shared();
    d.notifications = &NotificationCenter::defaultCenter();
    d.isLoginItemEnabled = [] { return LoginItemManager::isEnabled(); };
    d.setLoginItemEnabled = [](bool enabled) { LoginItemManager::setEnabled(enabled); };
    return d;
}

// Builds all sections once. The store, theme, file access and updater are used without a null test
// and must be supplied; the language manager and the login item functions may be absent, and their
// rows are then left out.
GeneralSettingsView::GeneralSettingsView(Dependencies deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)) {
    SettingsForm* form = SettingsForm::fill(this);
    UserDefaults& defaults = *m_deps.defaults;

    QWidget* startup = form->addSection(L10n::PreferencesGeneral::startupSection());
    // Both functions are needed, one to read and one to write. Without them m_startAtLogin gets no
    // checkbox, and refreshOnAppear skips it.
    if (m_deps.isLoginItemEnabled && m_deps.setLoginItemEnabled) {
        m_startAtLogin = new QCheckBox;
        SettingsForm::addRow(startup, new SettingRow(QStringLiteral("power.circle"),
                                                     L10n::PreferencesGeneral::startAtLoginTitle(),
                                                     L10n::PreferencesGeneral::startAtLoginDescription(),
                                                     std::nullopt, m_startAtLogin));
        // Only the user's change registers; the refresh on appearing sets it with signals blocked.
        connect(m_startAtLogin, &QAbstractButton::toggled, this,
                [this](bool on) { m_deps.setLoginItemEnabled(on); });
    }
    m_playSounds = new QCheckBox;
    new ToggleSettingBinding(defaults, SoundManager::playSounds, m_playSounds);
    SettingsForm::addRow(startup, new SettingRow(QStringLiteral("speaker.wave.2"),
                                                 L10n::PreferencesGeneral::playSoundsTitle(),
                                                 L10n::PreferencesGeneral::playSoundsDescription(),
                                                 std::nullopt, m_playSounds));
    m_menuBarIcon = new QCheckBox;
    auto* menuBarBinding =
        new ToggleSettingBinding(defaults, ApplicationSettings::showMenuBarIcon, m_menuBarIcon);
    SettingsForm::addRow(startup, new SettingRow(QStringLiteral("menubar.rectangle"),
                                                 L10n::PreferencesGeneral::menuBarIconTitle(),
                                                 L10n::PreferencesGeneral::menuBarIconDescription(),
                                                 std::nullopt, m_menuBarIcon));
    // A change from an import moves the icon too, not only the user's click.
    const auto applyMenuBarIcon = [this](const QVariant& v) {
        if (m_deps.setMenuBarIconVisible)
            m_deps.setMenuBarIconVisible(v.toBool());
    };
    // The two signals cover the user's own edit and a change made elsewhere; the handler is the
    // same for both.
    connect(menuBarBinding, &SettingBinding::edited, this, applyMenuBarIcon);
    connect(menuBarBinding, &SettingBinding::changedElsewhere, this, applyMenuBarIcon);

    QWidget* appearance = form->addSection(L10n::PreferencesGeneral::appearanceSection());
    if (m_deps.language)
        SettingsForm::addRow(appearance, new PreferencesLanguageSettingRow(*m_deps.language));
    m_appearance = new AppearanceModePicker(m_deps.theme->preferredAppearance());
    SettingsForm::addRow(appearance, new SettingRow(QStringLiteral("circle.lefthalf.filled"),
                                                    L10n::PreferencesGeneral::themeTitle(),
                                                    L10n::PreferencesGeneral::themeDescription(),
                                                    std::nullopt, m_appearance));
    // The two connections form a loop through the theme manager: a choice in the picker sets the
    // preference, and a change of the preference from any source moves the picker's selection.
    connect(m_appearance, &AppearanceModePicker::selected, m_deps.theme,
            &ThemeManager::setPreferredAppearance);
    connect(m_deps.theme, &ThemeManager::preferredAppearanceChanged, m_appearance,
            &AppearanceModePicker::setSelection);

    QWidget* storage = form->addSection(L10n::PreferencesGeneral::storageSection());
    auto* choose = makeGeneralButton(L10n::PreferencesGeneral::chooseButton());
    m_saveLocationRow =
        new SettingRow(QStringLiteral("folder.fill"), L10n::PreferencesGeneral::saveLocationTitle(),
                       exportLocationDisplay(), std::nullopt, choose);
    // Replaces the name given by makeGeneralButton: the button's short title alone would not tell
    // a screen reader what is being chosen.
    choose->setAccessibleName(L10n::PreferencesGeneral::saveLocationTitle());
    SettingsForm::addRow(storage, m_saveLocationRow);
    connect(choose, &QPushButton::clicked, this, &GeneralSettingsView::chooseExportLocation);
    // The service writes the chosen folder to this key, and this listener turns that into the
    // row's new text. Other keys are ignored.
    connect(&defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == SandboxFileAccessManager::exportLocationKey)
            m_saveLocationRow->setDescription(exportLocationDisplay());
    });

    QWidget* updates = form->addSection(L10n::PreferencesGeneral::updatesSection());
    // When updates come from outside, m_lastChecked is never created, and refreshUpdater takes
    // that as the sign to do nothing.
    if (!m_deps.updater->updatesItself()) {
        // Switches that would change nothing are not offered: the package manager updates us.
        SettingsForm::addRow(updates, new SettingRow(QStringLiteral("arrow.down.circle"),
                                                     L10n::PreferencesAbout::updatedByPackageManager(),
                                                     std::nullopt, std::nullopt, nullptr));
    } else {
        addUpdaterRows(updates);
        // The new checkboxes are already connected to the updater, so they are filled through
        // refreshUpdater, which blocks their signals.
        refreshUpdater();
    }

    QWidget* help = form->addSection(L10n::PreferencesGeneral::helpSection());
    auto* restart = makeGeneralButton(L10n::PreferencesGeneral::restartButton());
    restart->setAccessibleName(L10n::PreferencesGeneral::restartOnboardingTitle());
    SettingsForm::addRow(help, new SettingRow(QStringLiteral("arrow.counterclockwise.circle"),
                                              L10n::PreferencesGeneral::restartOnboardingTitle(),
                                              L10n::PreferencesGeneral::restartOnboardingDescription(),
                                              std::nullopt, restart));
    connect(restart, &QPushButton::clicked, this, &GeneralSettingsView::restartOnboarding);
}

// Creates the two switches and the label with the time of the last check, all without values;
// refreshUpdater must run afterwards to fill them. The label is made here together with the
// switches, so its presence vouches for theirs.
void GeneralSettingsView::addUpdaterRows(QWidget* updates) {
    m_checkAutomatically = new QCheckBox;
    SettingsForm::addRow(updates, new SettingRow(QStringLiteral("arrow.triangle.2.circlepath"),
                                                 L10n::PreferencesGeneral::checkAutomaticallyTitle(),
                                                 L10n::PreferencesGeneral::checkAutomaticallyDescription(),
                                                 std::nullopt, m_checkAutomatically));
    m_downloadAutomatically = new QCheckBox;
    SettingsForm::addRow(updates, new SettingRow(QStringLiteral("arrow.down.circle"),
                                                 L10n::PreferencesGeneral::downloadAutomaticallyTitle(),
                                                 L10n::PreferencesGeneral::downloadAutomaticallyDescription(),
                                                 std::nullopt, m_downloadAutomatically));
    // Each switch writes straight to the updater, not through a settings binding, which is why
    // refreshUpdater has to read the values back.
    connect(m_checkAutomatically, &QAbstractButton::toggled, this,
            [this](bool on) { m_deps.updater->setAutomaticallyChecksForUpdates(on); });
    connect(m_downloadAutomatically, &QAbstractButton::toggled, this,
            [this](bool on) { m_deps.updater->setAutomaticallyDownloadsUpdates(on); });
    m_lastChecked = new QLabel;
    m_lastChecked->setFont(Typography::systemFont(10));
    // The secondary text colour of whichever appearance the window has.
    m_lastChecked->setForegroundRole(QPalette::PlaceholderText);
    SettingsForm::addRow(updates,
                         new SettingRow(QStringLiteral("clock"), L10n::PreferencesGeneral::lastCheckedTitle(),
                                        std::nullopt, std::nullopt, m_lastChecked));
}

// Spontaneous show events come from the window system, for example when a minimized window is
// restored. Only a show made by the application itself triggers the refresh.
void GeneralSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        refreshOnAppear();
}

void GeneralSettingsView::refreshOnAppear() {
    if (m_startAtLogin) {
        // Without the blocker, setChecked would emit toggled when the state differs and so
        // register or unregister the login item just by opening the pane.
        const QSignalBlocker blocker(m_startAtLogin);
        m_startAtLogin->setChecked(m_deps.isLoginItemEnabled());
    }
    initializeExportLocation();
    refreshUpdater();
}

// Reads the updater's state into its rows. It is called on every appearance, also when those rows
// were not built.
void GeneralSettingsView::refreshUpdater() {
    if (!m_lastChecked)
        return;
    {
        // Both switches write to the updater when toggled, so their signals are held back while
        // its own values are copied in. The inner scope releases them right after.
        const QSignalBlocker check(m_checkAutomatically);
        const QSignalBlocker download(m_downloadAutomatically);
        m_checkAutomatically->setChecked(m_deps.updater->automaticallyChecksForUpdates());
        m_downloadAutomatically->setChecked(m_deps.updater->automaticallyDownloadsUpdates());
    }
    // The date is optional: without a check so far the label shows the "never" text, otherwise the
    // local time in the locale's short format.
    const auto last = m_deps.updater->lastUpdateCheckDate();
    m_lastChecked->setText(last ? QLocale().toString(last->toLocalTime(), QLocale::ShortFormat)
                                : L10n::PreferencesGeneral::never());
}

// Makes sure a location has been set up, then rewrites the description even if the key did not
// change, because the text also depends on the folder permission, which the key listener does not
// watch.
void GeneralSettingsView::initializeExportLocation() {
    m_deps.fileAccess->ensureExportLocationInitialized();
    m_saveLocationRow->setDescription(exportLocationDisplay());
}

// Gives one of three texts: the default wording when no path is stored, the folder's name when
// access is held, or that name marked as not granted. For a folder "/home/user/Captures" the name
// is "Captures".
QString GeneralSettingsView::exportLocationDisplay() const {
    const QString path =
        m_deps.defaults->optionalString(SandboxFileAccessManager::exportLocationKey).value_or(QString());
    if (path.isEmpty())
        return L10n::PreferencesGeneral::defaultSaveLocation();
    // The folder captures go to: the default one in place of a stored folder that is refused.
    QString name = QFileInfo(m_deps.fileAccess->exportLocationPath()).fileName();
    if (m_deps.fileAccess->hasPersistedExportPermission())
        return name;
    return L10n::PreferencesGeneral::accessNotGranted(name);
}

void GeneralSettingsView::chooseExportLocation() {
    // Comes first so that the directory URL passed below is resolved after the location has been
    // initialized.
    m_deps.fileAccess->ensureExportLocationInitialized();
    // The folder is stored by the service; the row follows the key.
    m_deps.fileAccess->chooseExportDirectory(L10n::PreferencesGeneral::chooseSaveLocationMessage(),
                                             L10n::PreferencesGeneral::saveHereButton(),
                                             m_deps.fileAccess->resolvedExportDirectoryURL());
}

// Clears the onboarding state, closes the settings window and then, after a delay, posts the
// notification that asks for onboarding to be shown.
void GeneralSettingsView::restartOnboarding() {
    using namespace SplashSettings;
    // The keys are removed rather than set to false, so each setting reads as its default again.
    for (const Setting<bool>* setting :
         {&onboardingCompleted, &splashSkipped, &skipOnceAfterOnboardingRelaunch})
        setting->remove(*m_deps.defaults);
    // window() returns the widget itself when it has no parent window; a pane standing alone is
    // therefore not closed.
    if (QWidget* settingsWindow = window(); settingsWindow != this)
        settingsWindow->close();
    // The pointer is copied because the timer's callback must not reach into the pane. The
    // application object is the timer's context, so destroying the pane does not cancel the post;
    // the notification center has to outlive the delay.
    NotificationCenter* center = m_deps.notifications;
    // Posted even when the pane is gone by then: the user asked for it.
    QTimer::singleShot(m_deps.onboardingDelayMs, QCoreApplication::instance(),
                       [center] { center->post(showOnboardingNotification); });
}

#pragma once

#include "Shared/Localization/AppLanguageOption.h"

#include <QObject>
#include <QProcessEnvironment>
#include <QStringList>

#include <expected>
#include <functional>
#include <optional>

class UserDefaults;

// Why a relaunch could not start the new process.
struct AppRelaunchError {
    QString reason;
    QString localizedDescription() const { return reason; }
};

// The in-app language override. The choice is stored under "AppleLanguages" in the
// application's own settings (a list holding one identifier; absent to follow the system) and
// takes effect in the next process, started by relaunchApplication(). Used on the main thread;
// the identifiers it was created with never change, so other threads may read them.
class AppLanguageManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString selectedLanguageIdentifier READ selectedLanguageIdentifier NOTIFY
                   selectedLanguageIdentifierChanged)
public:
    static inline const QString overrideKey = QStringLiteral("AppleLanguages");
    // Set in the environment of a relaunched process: the id of the process it replaces, which
    // the new process waits for before it takes the single-instance lock.
    static inline const char* relaunchWaitVariable = "ZURIVEDIZODUVU_RELAUNCH_WAIT_PID";

    // Starts the executable `program`, with `argv0` as its program name and no other argument,
    // detached, with `environment`; its process id, or the reason it failed.
    using Launcher = std::function<std::expected<qint64, QString>(
        const QString& program, const QString& argv0, const QProcessEnvironment& environment)>;
    // Quits the application: `handOver` runs once nothing can stop the quit any more, and a text
    // it returns cancels the quit; `onCancelled` hears when the quit did not happen, and why.
    using Terminator = std::function<void(std::function<std::optional<QString>()> handOver,
                                          std::function<void(const QString& reason)> onCancelled)>;

    // `bundleLocalizations`: the languages with shipped tables; `preferredLanguages`: the
    // system's languages, most preferred first, as language tags ("de-AT").
    AppLanguageManager(UserDefaults& defaults, QStringList bundleLocalizations,
                       const QStringList& preferredLanguages, QObject* parent = nullptr);

    static AppLanguageManager& shared();

    QString selectedLanguageIdentifier() const { return m_selectedLanguageIdentifier; }
    QList<AppLanguageOption> availableOptions() const { return m_availableOptions; }

    // Publishes and stores a new choice (empty follows the system). Does not relaunch.
    void selectLanguage(const QString& identifier);
    // True when the choice would run the process in another language than now.
    bool requiresRelaunch(const QString& identifier) const;
    // Quits this process and starts a new instance of the application in its place, from the
    // same executable under the same program name. On failure this process keeps running in its
    // language and the stored choice stays: a failure found at once is returned, one found when
    // the quit gets there (the new process did not start) comes as relaunchFailed, and a quit
    // cancelled in an unsaved-changes question as relaunchCancelled.
    std::expected<void, AppRelaunchError> relaunchApplication();

    QString effectiveIdentifier(const QString& identifier) const;
    QString systemResolvedIdentifier() const { return m_systemResolvedIdentifier; }
    std::optional<AppLanguageOption> systemResolvedOption() const {
        return option(m_systemResolvedIdentifier);
    }
    std::optional<AppLanguageOption> option(const QString& identifier) const;
    QString activeEffectiveLanguageIdentifier() const {
        return effectiveIdentifier(m_activeLanguageIdentifier);
    }
    // The preferred language of text recognition: the language the process runs in.
    QString activeOCRLanguageIdentifier() const { return activeEffectiveLanguageIdentifier(); }

    // "zh-TW" -> "zh-Hant", "EN-gb" -> "en"; nothing for a missing, empty or unknown identifier.
    static std::optional<QString> normalizedLanguageIdentifier(const std::optional<QString>& text);

    // A POSIX locale name as a language tag: "zh_CN.UTF-8" -> "zh-CN"; empty for "C" and "POSIX".
    static QString languageTagFromLocaleName(const QString& localeName);
    // The system's languages from LANGUAGE, LC_ALL, LC_MESSAGES and LANG, as gettext reads them.
    static QStringList systemPreferredLanguages(const QProcessEnvironment& environment);
    // The same of this process's environment, reading only the locale variables.
    static QStringList systemPreferredLanguages();
    // The first of `preferred` that normalises to one of `localizations`; "en" otherwise.
    static QString preferredLocalization(const QStringList& localizations, const QStringList& preferred);
    // The language a process starts in: the stored override when it is shipped, else the system's.
    static QString launchLanguage();

    // The default launcher: spawned detached, stdin from /dev/null.
    static std::expected<qint64, QString> startDetached(const QString& program, const QString& argv0,
                                                        const QProcessEnvironment& environment);
    // The path of the file this process was started from (not /proc/self/exe, whose name the new
    // process would take), as it was at the first call: the application asks at its start. A
    // package upgrade renames a new file over that path while the process runs, and the link
    // then names the old one "… (deleted)"; the path is where the new one is. Empty when unknown.
    static QString executablePath();

    // The process a relaunched instance replaces (from relaunchWaitVariable), if any.
    static std::optional<qint64> relaunchedFromProcess(const QProcessEnvironment& environment);

    // The application's one road out; the default starts the new process and quits at once.
    void setTerminator(Terminator terminator) { m_terminator = std::move(terminator); }
    // Seams for tests.
    void setLauncher(Launcher launcher) { m_launcher = std::move(launcher); }
    void setExecutable(QString program, QString argv0) {
        m_program = std::move(program);
        m_argv0 = std::move(argv0);
    }

Q_SIGNALS:
    void selectedLanguageIdentifierChanged(const QString& identifier);
    void relaunchFailed(const AppRelaunchError& error);
    void relaunchCancelled();

private:
    static std::optional<QString> normalizedIdentifier(const QString& text);
    static QString currentOverrideIdentifier(const UserDefaults& defaults);
    QString effectiveIdentifier(const QString& identifier, const QString& systemResolved) const;
    void persistOverride(const QString& identifier);

    UserDefaults& m_defaults;
    QList<AppLanguageOption> m_availableOptions;
    QString m_systemResolvedIdentifier;
    QString m_activeLanguageIdentifier;
    QString m_selectedLanguageIdentifier;
    Launcher m_launcher;
    Terminator m_terminator;
    // None: this process's own.
    std::optional<QString> m_program;
    std::optional<QString> m_argv0;
};

/*
 * Decides which language the application runs in, stores the user's override and replaces the
 * process so that a changed override takes effect. Construction fixes two identifiers, the
 * language the system's preferences resolve to and the override in force at start; a later choice
 * moves only the selected identifier and the settings. A relaunch goes through the terminator,
 * which calls the hand-over once the quit is certain, and the hand-over calls the launcher.
 * Identifiers read from the settings or the locale variables pass through normalizedIdentifier
 * before they are compared with the shipped languages.
 */
#include "AppLanguageManager.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Localization/L10n.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSet>

#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <vector>

namespace {

// Prefix of a language identifier and the identifier it stands for, tried in order.
const std::pair<const char*, const char*> normalizationList[] = {
    {"en", "en"}, {"vi", "vi"}, {"es", "es"}, {"ja", "ja"},
    {"ko", "ko"}, {"ru", "ru"}, {"fr", "fr"}, {"de", "de"},
};

} // namespace

AppLanguageManager::AppLanguageManager(UserDefaults& defaults, QStringList bundleLocalizations,
                                       const QStringList& preferredLanguages, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_launcher(&AppLanguageManager::startDetached),
      m_terminator([](const std::function<std::optional<QString>()>& handOver,
                      const std::function<void(const QString&)>& onCancelled) {
          // The new process is started before the quit, so a failed start leaves this one running.
          if (const auto failure = handOver())
              onCancelled(*failure);
          else
              QCoreApplication::quit();
      }) {
    const QSet<QString> localizations(bundleLocalizations.begin(), bundleLocalizations.end());
    QStringList available;
    // Walking the supported list instead of the shipped one keeps the order in which languages are
    // offered, and drops a shipped language that has no option to show.
    for (const auto& option : AppLanguageOption::supported()) {
        if (localizations.contains(option.identifier)) {
            m_availableOptions.append(option);
            available.append(option.identifier);
        }
    }
    m_systemResolvedIdentifier = preferredLocalization(available, preferredLanguages);
    // Both start from the stored override, but only the selected one changes later. The active one
    // keeps describing the running process, which requiresRelaunch depends on.
    m_activeLanguageIdentifier = currentOverrideIdentifier(defaults);
    m_selectedLanguageIdentifier = m_activeLanguageIdentifier;
}

std::expected<qint64, QString> AppLanguageManager::startDetached(const QString& program, const QString& argv0,
                                                                 const QProcessEnvironment& environment) {
    // QProcess names the new process after `program`; the task bar and pgrep know it by argv[0].
    const QByteArray path = QFile::encodeName(program);
    const QByteArray name = QFile::encodeName(argv0.isEmpty() ? program : argv0);
    // envp will hold pointers into these byte arrays, so the vector must be complete before the
    // first pointer is taken and must outlive the spawn call.
    std::vector<QByteArray> variables;
    for (const QString& entry : environment.toStringList())
        variables.push_back(entry.toLocal8Bit());
    std::vector<char*> envp;
    envp.reserve(variables.size());
    for (QByteArray& v : variables)
        envp.push_back(v.data());
    // posix_spawn finds the end of the environment by this null pointer.
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(name.constData()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own: the old process's terminal or group ending does not end it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so strerror is given the result and not errno.
    const int failed = ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0)
        return std::unexpected(
            QStringLiteral("%1: %2").arg(program, QString::fromLocal8Bit(std::strerror(failed))));
    return pid;
}

QString AppLanguageManager::executablePath() {
    static const QString atStart = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return atStart;
}

AppLanguageManager& AppLanguageManager::shared() {
    // The instance is never deleted, so no destructor runs for it at exit. It belongs to the
    // thread of the first call, and relaunchApplication queues work to that thread, so the first
    // call must come from the main thread.
    static AppLanguageManager* instance = new AppLanguageManager(
        UserDefaults::standard(), L10n::shippedLanguages(), systemPreferredLanguages());
    return *instance;
}

void AppLanguageManager::selectLanguage(const QString& identifier) {
    if (identifier == m_selectedLanguageIdentifier)
        return;
    // The field is set before the signal, so a slot that reads the property sees the new choice.
    m_selectedLanguageIdentifier = identifier;
    Q_EMIT selectedLanguageIdentifierChanged(identifier);
    persistOverride(identifier);
}

// Compares the languages the choices lead to, not the choices: on a German system with no override
// in force, picking "de" needs no relaunch, since both sides resolve to "de".
bool AppLanguageManager::requiresRelaunch(const QString& identifier) const {
    return effectiveIdentifier(identifier) != activeEffectiveLanguageIdentifier();
}

std::expected<void, AppRelaunchError> AppLanguageManager::relaunchApplication() {
    // A call from another thread is repeated on this object's thread. The caller blocks until that
    // has run, which keeps the reference to the local result valid; blocking from the object's own
    // thread would deadlock, hence the test.
    if (QCoreApplication::instance() && !MainThread::isCurrent()) {
        std::expected<void, AppRelaunchError> result;
        QMetaObject::invokeMethod(
            this, [this, &result] { result = relaunchApplication(); }, Qt::BlockingQueuedConnection);
        return result;
    }
    const QString program = m_program.value_or(executablePath());
    // The file now at that path: the one an upgrade put there, or none when it was removed.
    if (program.isEmpty() || !QFileInfo(program).isFile() || !QFileInfo(program).isExecutable())
        return std::unexpected(AppRelaunchError{
            QStringLiteral("The application's program file is gone or cannot be run: %1")
                .arg(program.isEmpty() ? QFile::symLinkTarget(QStringLiteral("/proc/self/exe")) : program)});
    const QStringList arguments = QCoreApplication::arguments();
    const QString argv0 = m_argv0.value_or(arguments.isEmpty() ? program : arguments.first());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(relaunchWaitVariable),
                       QString::number(QCoreApplication::applicationPid()));
    // The new process starts only once the quit is certain (no editor's question kept it), and
    // waits for this one to exit before it takes the single-instance lock.
    QPointer<AppLanguageManager> self(this);
    // Shared by the two callbacks, which a terminator may run after this function has returned. It
    // marks a cancellation that came from a failed start: the default terminator then calls
    // onCancelled too, and the flag keeps relaunchCancelled from following relaunchFailed.
    auto failed = std::make_shared<bool>(false);
    auto handOver = [self, failed, program, argv0, environment]() -> std::optional<QString> {
        if (!self)
            return QStringLiteral("the language settings are gone");
        const auto started = self->m_launcher(program, argv0, environment);
        if (started)
            return std::nullopt;
        *failed = true;
        const AppRelaunchError error{started.error()};
        // Queued, so the slots run from the event loop and not in the middle of the terminator's
        // work.
        QMetaObject::invokeMethod(
            self,
            [self, error] {
                if (self)
                    Q_EMIT self->relaunchFailed(error);
            },
            Qt::QueuedConnection);
        return error.reason;
    };
    auto onCancelled = [self, failed](const QString&) {
        if (self && !*failed)
            QMetaObject::invokeMethod(
                self,
                [self] {
                    if (self)
                        Q_EMIT self->relaunchCancelled();
                },
                Qt::QueuedConnection);
    };
    m_terminator(std::move(handOver), std::move(onCancelled));
    // Success here means only that the terminator was asked; what goes wrong afterwards is told by
    // the signals.
    return {};
}

QString AppLanguageManager::effectiveIdentifier(const QString& identifier) const {
    return effectiveIdentifier(identifier, m_systemResolvedIdentifier);
}

// An identifier that normalizedIdentifier does not know is treated like an empty one and follows
// the system.
QString AppLanguageManager::effectiveIdentifier(const QString& identifier,
                                                const QString& systemResolved) const {
    if (!identifier.isEmpty())
        if (auto normalized = normalizedIdentifier(identifier))
            return *normalized;
    return systemResolved;
}

// Falls back to the full list, so a supported language without shipped tables can still be
// described.
std::optional<AppLanguageOption> AppLanguageManager::option(const QString& identifier) const {
    for (const auto& option : m_availableOptions)
        if (option.identifier == identifier)
            return option;
    for (const auto& option : AppLanguageOption::supported())
        if (option.identifier == identifier)
            return option;
    return std::nullopt;
}

std::optional<QString> AppLanguageManager::normalizedLanguageIdentifier(const std::optional<QString>& text) {
    if (!text || text->isEmpty())
        return std::nullopt;
    return normalizedIdentifier(*text);
}

// Chinese is settled before the prefix list because its script matters more than the language
// code. The script subtag outweighs the region: "zh-Hans-TW" does not begin with "zh-tw", so it
// reaches the second test and gives "zh-Hans". A bare "zh" names neither script and gives nothing.
std::optional<QString> AppLanguageManager::normalizedIdentifier(const QString& text) {
    const QString lower = text.toLower();
    if (lower.contains(u"hant") || lower.startsWith(u"zh-tw") || lower.startsWith(u"zh-hk") ||
        lower.startsWith(u"zh-mo"))
        return QStringLiteral("zh-Hant");
    if (lower.contains(u"hans") || lower.startsWith(u"zh-cn") || lower.startsWith(u"zh-sg"))
        return QStringLiteral("zh-Hans");
    // Only the beginning is compared, so "de-AT" gives "de", while "pt-BR" matches no entry.
    for (const auto& [prefix, identifier] : normalizationList)
        if (lower.startsWith(QLatin1String(prefix)))
            return QString::fromLatin1(identifier);
    return std::nullopt;
}

QString AppLanguageManager::languageTagFromLocaleName(const QString& localeName) {
    QString name = localeName.trimmed();
    // Drop the codeset and the modifier: "zh_TW.UTF-8@radical" -> "zh_TW".
    for (QChar stop : {u'.', u'@'}) {
        const auto at = name.indexOf(stop);
        if (at >= 0)
            name.truncate(at);
    }
    // These two name no language. "C.UTF-8" is caught as well, because its codeset has already
    // been cut off.
    if (name.isEmpty() || name == u"C" || name == u"POSIX")
        return {};
    name.replace(u'_', u'-');
    return name;
}

QStringList AppLanguageManager::systemPreferredLanguages(const QProcessEnvironment& environment) {
    QString locale;
    // The first variable with a non-empty value decides; one that is set but empty counts as
    // unset.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = environment.value(QString::fromLatin1(variable));
        if (!locale.isEmpty())
            break;
    }
    QStringList result;
    const QString localeTag = languageTagFromLocaleName(locale);
    // gettext reads LANGUAGE only when a locale other than C is set.
    if (!localeTag.isEmpty()) {
        // The entries of LANGUAGE come before the locale itself, and duplicates are dropped:
        // LANGUAGE "fr:en" with LANG "de_AT.UTF-8" gives fr, en, de-AT.
        for (const QString& entry :
             environment.value(QStringLiteral("LANGUAGE")).split(u':', Qt::SkipEmptyParts)) {
            const QString tag = languageTagFromLocaleName(entry);
            if (!tag.isEmpty() && !result.contains(tag))
                result.append(tag);
        }
        if (!result.contains(localeTag))
            result.append(localeTag);
    }
    return result;
}

QStringList AppLanguageManager::systemPreferredLanguages() {
    // A copy of the whole environment costs more than the rest of the lookup.
    QProcessEnvironment environment;
    // This list must name each variable the other overload reads, since one left out would look
    // unset there.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"})
        if (qEnvironmentVariableIsSet(variable))
            environment.insert(QString::fromLatin1(variable), qEnvironmentVariable(variable));
    return systemPreferredLanguages(environment);
}

// The order of the preferences decides, not that of the localizations: with en and fr shipped,
// "pt-BR" followed by "fr-CA" gives "fr".
QString AppLanguageManager::preferredLocalization(const QStringList& localizations,
                                                  const QStringList& preferred) {
    for (const QString& language : preferred)
        if (auto normalized = normalizedIdentifier(language);
            normalized && localizations.contains(*normalized))
            return *normalized;
    return QStringLiteral("en");
}

QString AppLanguageManager::launchLanguage() {
    QStringList preferred = systemPreferredLanguages();
    // The settings object belongs to the main thread; a first text read elsewhere follows the system.
    if (!QCoreApplication::instance() || MainThread::isCurrent()) {
        const QString override = currentOverrideIdentifier(UserDefaults::standard());
        // Put in front of the system's languages instead of being returned, so an override without
        // shipped tables falls through to them.
        if (!override.isEmpty())
            preferred.prepend(override);
    }
    return preferredLocalization(L10n::shippedLanguages(), preferred);
}

std::optional<qint64> AppLanguageManager::relaunchedFromProcess(const QProcessEnvironment& environment) {
    bool ok = false;
    const qint64 pid = environment.value(QString::fromLatin1(relaunchWaitVariable)).toLongLong(&ok);
    // A missing or non-numeric value fails the conversion. Zero and negative numbers are refused
    // because they do not identify a single process.
    if (!ok || pid <= 0)
        return std::nullopt;
    return pid;
}

// Accepts only a non-empty list made up of strings, the form persistOverride writes; one entry of
// another type rejects the whole list. Only the first entry counts, and an identifier that cannot
// be normalised reads as no override.
QString AppLanguageManager::currentOverrideIdentifier(const UserDefaults& defaults) {
    const QVariant value = defaults.storedObject(overrideKey);
    if (value.typeId() != QMetaType::QVariantList)
        return {};
    const QVariantList list = value.toList();
    if (list.isEmpty())
        return {};
    for (const QVariant& entry : list)
        if (entry.typeId() != QMetaType::QString)
            return {};
    return normalizedIdentifier(list.first().toString()).value_or(QString());
}

// An empty choice removes the key, so following the system is stored as absence. Otherwise the
// identifier must be wrapped in a list, since currentOverrideIdentifier would read a bare string
// as no override.
void AppLanguageManager::persistOverride(const QString& identifier) {
    if (identifier.isEmpty())
        m_defaults.remove(overrideKey);
    else
        m_defaults.set(overrideKey, QVariantList{identifier});
    // The next process learns the choice from the settings alone, so they are synchronised with
    // each change.
    m_defaults.synchronize();
}

/*
 * Looks texts up by key through LocalizationBundle, fills their placeholders and settles the one
 * language the process shows. That language is an optional guarded by a mutex and written once, by
 * setProcessLanguage or by the first processLanguage call, whichever comes first. The functions in
 * detail take a catalogue index and supply the key and default text from its entry.
 */
#include "L10n.h"

#include "Shared/Localization/AppLanguageManager.h"
#include "Shared/Localization/L10nCatalogueData.h"
#include "Shared/Localization/LocalizationBundle.h"

#include <QMutex>

namespace L10n {

namespace {

QMutex g_languageMutex;
std::optional<QString> g_processLanguage;

// Both writers of g_processLanguage go through this, so it holds only identifiers from
// shippedLanguages.
QString shippedOrEnglish(const QString& identifier) {
    return shippedLanguages().contains(identifier) ? identifier : QStringLiteral("en");
}

} // namespace

QString string(const QString& key, const QString& defaultValue, const QString&) {
    return LocalizationBundle::main().string(key, defaultValue);
}

QString string(const QString& key, const QString& defaultValue, const QString& localeIdentifier,
               const QString&) {
    return LocalizationBundle::main().string(key, defaultValue, localeIdentifier);
}

QString format(const QString& key, const QString& defaultValue, const QString& comment,
               std::initializer_list<FormatArgument> arguments) {
    return formatText(string(key, defaultValue, comment), arguments);
}

QString formatText(QStringView format, std::span<const FormatArgument> arguments) {
    QString result;
    result.reserve(format.size() + 16 * qsizetype(arguments.size()));
    size_t next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // A percent sign at the very end is copied as text, which also keeps the read of the next
        // character in range.
        if (c != u'%' || i + 1 == format.size()) {
            result.append(c);
            continue;
        }
        const QChar spec = format[i + 1];
        if (spec == u'%') {
            result.append(u'%');
            ++i;
        } else if ((spec == u'd' || spec == u'@') && next < arguments.size()) {
            // An argument is used up only by a placeholder that takes it: "%d of %d" with the
            // single argument 3 gives "3 of %d". Inserted text is not scanned again, so a "%d"
            // inside an argument stays literal.
            const FormatArgument& argument = arguments[next++];
            if (const auto* number = std::get_if<qint64>(&argument))
                result.append(QString::number(*number));
            else
                result.append(std::get<QString>(argument));
            ++i;
        } else {
            result.append(c); // a stray or unknown placeholder stays as it stands
        }
    }
    return result;
}

QString mnemonicSafe(const QString& text) {
    QString result = text;
    result.replace(u'&', QStringLiteral("&&"));
    return result;
}

std::optional<QString> tableName(QStringView key) {
    // The first match wins, so a longer prefix must stand before a shorter one that it begins
    // with.
    for (int i = 0; i < detail::routeCount; ++i)
        if (key.startsWith(detail::routes[i].prefix()))
            return detail::compiledString(detail::routes[i].table());
    return std::nullopt;
}

QStringList shippedLanguages() {
    QStringList languages{QStringLiteral("en")};
    for (int i = 0; i < detail::translationCount; ++i)
        languages.append(detail::translations[i].language().toString());
    return languages;
}

QString processLanguage() {
    {
        QMutexLocker lock(&g_languageMutex);
        if (g_processLanguage)
            return *g_processLanguage;
    }
    // Resolved outside the lock: reading the settings may take a while.
    const QString resolved = shippedOrEnglish(AppLanguageManager::launchLanguage());
    // Another thread may have fixed the language while the lock was released. The second test
    // keeps that value, so all callers get the same answer.
    QMutexLocker lock(&g_languageMutex);
    if (!g_processLanguage)
        g_processLanguage = resolved;
    return *g_processLanguage;
}

bool setProcessLanguage(const QString& identifier) {
    QMutexLocker lock(&g_languageMutex);
    if (g_processLanguage)
        return false;
    g_processLanguage = shippedOrEnglish(identifier);
    return true;
}

QLocale locale() {
    return QLocale(processLanguage());
}

namespace detail {

// The index is not checked and must lie within the catalogue.
QString fixedText(int index) {
    const CatalogueEntry& entry = catalogue[index];
    const QString text = L10n::string(compiledString(entry.key()), compiledString(entry.text()));
    // The accessor keeps it for the life of the process: one owned string that its callers share.
    return QString(text.constData(), text.size());
}

QString formattedText(int index, std::initializer_list<FormatArgument> arguments) {
    const CatalogueEntry& entry = catalogue[index];
    return L10n::format(compiledString(entry.key()), compiledString(entry.text()), QString(), arguments);
}

} // namespace detail

} // namespace L10n

/*
 * Converts translation languages to and from language tags and keeps the user's choice in the
 * defaults. Identifiers in BCP 47 or POSIX form are split into subtags and then mapped to a
 * supported language. Reading the choice tries the stored tag first, then the first preferred
 * system language, then English. The same mapping decides whether a detected language equals the
 * chosen one.
 */
#include "ScreenshotTranslationLanguage.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Localization/AppLanguageManager.h"
#include "Shared/Localization/Texts/CaptureOutput.h"

#include <QRegularExpression>

using L = ScreenshotTranslationLanguage;

// These tags are what `store` writes and what `matching` compares with, so changing one affects
// saved choices as well as recognition. A value outside the enum gives a null string.
QString toRaw(ScreenshotTranslationLanguage language) {
    switch (language) {
    case L::arabic:
        return QStringLiteral("ar");
    case L::chineseSimplified:
        return QStringLiteral("zh-Hans");
    case L::chineseTraditional:
        return QStringLiteral("zh-Hant");
    case L::english:
        return QStringLiteral("en");
    case L::french:
        return QStringLiteral("fr");
    case L::german:
        return QStringLiteral("de");
    case L::hindi:
        return QStringLiteral("hi");
    case L::indonesian:
        return QStringLiteral("id");
    case L::italian:
        return QStringLiteral("it");
    case L::japanese:
        return QStringLiteral("ja");
    case L::korean:
        return QStringLiteral("ko");
    case L::polish:
        return QStringLiteral("pl");
    case L::portuguese:
        return QStringLiteral("pt-BR");
    case L::russian:
        return QStringLiteral("ru");
    case L::spanish:
        return QStringLiteral("es");
    case L::thai:
        return QStringLiteral("th");
    case L::vietnamese:
        return QStringLiteral("vi");
    }
    return {};
}

namespace ScreenshotTranslationLanguages {

QString displayName(ScreenshotTranslationLanguage language) {
    using namespace L10n::CaptureOutput;
    switch (language) {
    case L::arabic:
        return languageArabic();
    case L::chineseSimplified:
        return languageChineseSimplified();
    case L::chineseTraditional:
        return languageChineseTraditional();
    case L::english:
        return languageEnglish();
    case L::french:
        return languageFrench();
    case L::german:
        return languageGerman();
    case L::hindi:
        return languageHindi();
    case L::indonesian:
        return languageIndonesian();
    case L::italian:
        return languageItalian();
    case L::japanese:
        return languageJapanese();
    case L::korean:
        return languageKorean();
    case L::polish:
        return languagePolish();
    case L::portuguese:
        return languagePortuguese();
    case L::russian:
        return languageRussian();
    case L::spanish:
        return languageSpanish();
    case L::thai:
        return languageThai();
    case L::vietnamese:
        return languageVietnamese();
    }
    return {};
}

QLocale localeLanguage(ScreenshotTranslationLanguage language) {
    return QLocale(toRaw(language));
}

namespace {

struct LanguageParts {
    QString language; // lower case
    QString script;   // as written, "Hant"
    QString region;   // upper case
};

// Language, script and region subtags of a BCP 47 tag or a POSIX locale name.
std::optional<LanguageParts> parse(const QString& identifier) {
    QString text = identifier.trimmed();
    // Cuts off the POSIX encoding and modifier: "de_DE.UTF-8" becomes "de_DE", which then splits
    // into "de" and "DE".
    text = text.section(u'.', 0, 0).section(u'@', 0, 0);
    const QStringList subtags = text.split(QRegularExpression(QStringLiteral("[-_]")));
    if (subtags.isEmpty())
        return std::nullopt;
    const QString& first = subtags.front();
    // Turns down an empty identifier, which splits into one empty subtag, and the locale names "C"
    // and "POSIX", which name no language.
    if (first.size() < 2 || first.size() > 3)
        return std::nullopt;
    for (QChar c : first)
        if (!(c.isLetter() && c.unicode() < 0x80))
            return std::nullopt;
    LanguageParts parts{first.toLower(), {}, {}};
    // Subtags are told apart by length: "zh-Hant-HK" gives script "Hant" and region "HK". A script
    // counts only before a region, the first region wins, and subtags of other lengths are skipped
    // without failing the parse.
    for (qsizetype i = 1; i < subtags.size(); ++i) {
        const QString& subtag = subtags[i];
        if (subtag.size() == 4 && parts.script.isEmpty() && parts.region.isEmpty())
            parts.script = subtag.left(1).toUpper() + subtag.mid(1).toLower();
        else if ((subtag.size() == 2 || subtag.size() == 3) && parts.region.isEmpty())
            parts.region = subtag.toUpper();
    }
    return parts;
}

} // namespace

std::optional<ScreenshotTranslationLanguage> matching(const QString& identifier) {
    const auto parts = parse(identifier);
    if (!parts)
        return std::nullopt;
    // An explicit script outranks the region: "zh-Hans-TW" is Simplified, while "zh_TW" without a
    // script is Traditional. Plain "zh" and any script other than "Hant" fall to Simplified. The
    // exact comparisons rely on `parse` having normalized the case.
    if (parts->language == u"zh") {
        if (!parts->script.isEmpty())
            return parts->script == u"Hant" ? L::chineseTraditional : L::chineseSimplified;
        if (parts->region == u"TW" || parts->region == u"HK" || parts->region == u"MO")
            return L::chineseTraditional;
        return L::chineseSimplified;
    }
    // Needs its own branch because the raw tag is "pt-BR", which the bare "pt" compared below
    // would never equal. Every region is accepted, so "pt-PT" lands here too.
    if (parts->language == u"pt")
        return L::portuguese;
    for (L language : allCases<L>())
        if (toRaw(language) == parts->language)
            return language;
    return std::nullopt;
}

// Only the first preference counts: for "nl", "fr" the result is English, not French, since Dutch
// is not supported.
ScreenshotTranslationLanguage systemDefault(const QStringList& preferredLanguages) {
    if (preferredLanguages.isEmpty())
        return L::english;
    return matching(preferredLanguages.front()).value_or(L::english);
}

// A missing or unknown stored value falls through to the system default, which is not written
// back; the result therefore follows the system language until `store` is called.
ScreenshotTranslationLanguage stored(const UserDefaults& defaults, const QStringList& preferredLanguages) {
    if (const auto value = defaults.optionalString(storageKey))
        if (const auto language = fromRaw<L>(*value))
            return *language;
    return systemDefault(preferredLanguages);
}

ScreenshotTranslationLanguage stored(const UserDefaults& defaults) {
    return stored(defaults, AppLanguageManager::systemPreferredLanguages());
}

void store(ScreenshotTranslationLanguage language, UserDefaults& defaults) {
    defaults.set(storageKey, toRaw(language));
}

// An unrecognized identifier matches no language, as an empty optional never equals a value.
// Regions are ignored except for Chinese: "en-GB" equals English, but plain "zh" differs from
// Traditional Chinese.
bool isSameLanguage(ScreenshotTranslationLanguage language, const QString& detectedIdentifier) {
    return matching(detectedIdentifier) == language;
}

} // namespace ScreenshotTranslationLanguages

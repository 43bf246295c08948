#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QLocale>
#include <QStringList>
#include <optional>

class UserDefaults;

// The target languages of on-device translation, in the picker's order. The raw value is the
// language tag handed to the translation engine.
enum class ScreenshotTranslationLanguage {
    arabic,
    chineseSimplified,
    chineseTraditional,
    english,
    french,
    german,
    hindi,
    indonesian,
    italian,
    japanese,
    korean,
    polish,
    portuguese,
    russian,
    spanish,
    thai,
    vietnamese,
};

template <> struct EnumCases<ScreenshotTranslationLanguage> {
    using L = ScreenshotTranslationLanguage;
    static constexpr std::array all{L::arabic,
                                    L::chineseSimplified,
                                    L::chineseTraditional,
                                    L::english,
                                    L::french,
                                    L::german,
                                    L::hindi,
                                    L::indonesian,
                                    L::italian,
                                    L::japanese,
                                    L::korean,
                                    L::polish,
                                    L::portuguese,
                                    L::russian,
                                    L::spanish,
                                    L::thai,
                                    L::vietnamese};
};

QString toRaw(ScreenshotTranslationLanguage language);

namespace ScreenshotTranslationLanguages {

inline const QString storageKey = QStringLiteral("translate.targetLanguage");

QString displayName(ScreenshotTranslationLanguage language);
// The language value of the raw tag, for the translation engine.
QLocale localeLanguage(ScreenshotTranslationLanguage language);

// The list entry a locale or language identifier ("zh-TW", "pt_PT", "en-GB") stands for.
std::optional<ScreenshotTranslationLanguage> matching(const QString& identifier);
// The entry of the first preferred language; English when that one matches nothing.
ScreenshotTranslationLanguage systemDefault(const QStringList& preferredLanguages);
// The stored choice, or the system default when none or an unknown value is stored.
ScreenshotTranslationLanguage stored(const UserDefaults& defaults);
ScreenshotTranslationLanguage stored(const UserDefaults& defaults, const QStringList& preferredLanguages);
void store(ScreenshotTranslationLanguage language, UserDefaults& defaults);
bool isSameLanguage(ScreenshotTranslationLanguage language, const QString& detectedIdentifier);

} // namespace ScreenshotTranslationLanguages

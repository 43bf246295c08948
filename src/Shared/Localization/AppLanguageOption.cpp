/*
 * Holds the fixed table of languages that AppLanguageManager filters by what is shipped and
 * searches by identifier.
 */
#include "AppLanguageOption.h"

const QList<AppLanguageOption>& AppLanguageOption::supported() {
    // Built on the first call and shared by reference afterwards. The identifiers must be spelled
    // exactly as AppLanguageManager's normalisation returns them, "zh-Hans" for example, because
    // they are compared as plain strings.
    static const QList<AppLanguageOption> options{
        {QStringLiteral("en"), QStringLiteral("English"), QStringLiteral("Hello")},
        {QStringLiteral("vi"), QStringLiteral("Tiếng Việt"), QStringLiteral("Xin chào")},
        {QStringLiteral("zh-Hans"), QStringLiteral("简体中文"), QStringLiteral("欢迎")},
        {QStringLiteral("zh-Hant"), QStringLiteral("繁體中文"), QStringLiteral("歡迎")},
        {QStringLiteral("es"), QStringLiteral("Español"), QStringLiteral("Hola")},
        {QStringLiteral("ja"), QStringLiteral("日本語"), QStringLiteral("ようこそ")},
        {QStringLiteral("ko"), QStringLiteral("한국어"), QStringLiteral("안녕하세요")},
        {QStringLiteral("ru"), QStringLiteral("Русский"), QStringLiteral("Привет")},
        {QStringLiteral("fr"), QStringLiteral("Français"), QStringLiteral("Bonjour")},
        {QStringLiteral("de"), QStringLiteral("Deutsch"), QStringLiteral("Hallo")},
    };
    return options;
}

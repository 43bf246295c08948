#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>
#include <optional>
#include <span>
#include <variant>

// Every user-visible text of the application. The groups of accessors
// (`L10n::Actions::captureArea()`, `L10n::Combine::image(n)`) are generated from
// resources/localization/catalogue.tsv, one header a group ("Shared/Localization/Texts/Actions.h");
// this header holds the lookup they share.
//
// A key routes to one of the string tables by its prefix; the text comes from that table in the
// language of the process, or the English default when the table lacks the key. Fixed texts
// are looked up once per process, formats on every call. All of it is safe from any thread.
namespace L10n {

// One value for a format: "%d" takes an integer, "%@" a text.
using FormatArgument = std::variant<qint64, QString>;

// The text of `key` in the language of the process; `defaultValue` when its table lacks it.
// The comment is for translators only.
QString string(const QString& key, const QString& defaultValue, const QString& comment = {});

// The text of `key` in the language `localeIdentifier` names ("zh-Hans"). An empty identifier,
// or one without a shipped table set, reads the language of the process.
QString string(const QString& key, const QString& defaultValue, const QString& localeIdentifier,
               const QString& comment);

// Looks the format up as `string` does and fills it with `arguments` in order.
QString format(const QString& key, const QString& defaultValue, const QString& comment,
               std::initializer_list<FormatArgument> arguments);

// Fills "%d", "%@" and "%%" of `format` with `arguments` in order. A placeholder without an
// argument is kept as it stands, so a translation with a stray placeholder never reads past
// the arguments; an argument of the other kind is shown as its text.
QString formatText(QStringView format, std::span<const FormatArgument> arguments);
inline QString formatText(QStringView format, std::initializer_list<FormatArgument> arguments) {
    return formatText(format, std::span<const FormatArgument>(arguments.begin(), arguments.size()));
}

// Qt reads "&" in the titles of buttons, menu items and tabs as a mnemonic marker and hides it;
// this doubles it so that texts such as "Sync & Open" show their "&".
QString mnemonicSafe(const QString& text);

// The string table a key routes to: the first route prefix the key begins with decides.
// Nothing for a key no prefix matches (it reads the default table, which holds no entries).
std::optional<QString> tableName(QStringView key);

// The language identifiers with a shipped table set, English first.
QStringList shippedLanguages();

// The language the process shows its texts in, fixed on its first use. The application sets it
// at start from the language override and the system's languages (AppLanguageManager);
// otherwise it is resolved on first use the same way.
QString processLanguage();
// Fixes the process language before any text is read; later calls change nothing and return
// false once a text was read.
bool setProcessLanguage(const QString& identifier);

// The locale of the process language: numbers shown beside its texts use its separators.
QLocale locale();

} // namespace L10n

#pragma once

#include <QDateTime>
#include <QString>

// Relative capture times ("2 minutes ago", "2 min. ago") in the application's language, through
// ICU's relative date-time formatter; one formatter per language and style, made on first use.
namespace HistoryFormatterCache {

enum class Style { full, shortStyle };

// `date` relative to `now`, in the largest whole unit that fits (seconds up to years); "now" under
// a second either way.
// `languageTag` is a BCP 47 tag ("en", "zh-Hans"); an unknown one falls back to English.
QString relative(const QDateTime& date, const QDateTime& now, Style style, const QString& languageTag);
inline QString relativeFull(const QDateTime& date, const QDateTime& now, const QString& languageTag) {
    return relative(date, now, Style::full, languageTag);
}

} // namespace HistoryFormatterCache

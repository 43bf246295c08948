/*
 * Turns the distance between two times into a localized phrase such as "2 minutes ago". relative()
 * gets an ICU formatter from a mutex-guarded cache, picks the largest unit that fits and passes
 * ICU a signed whole number. Failures from ICU come back as an empty string.
 */
#include "HistoryFormatterCache.h"

#include <QHash>
#include <QMutex>
#include <cmath>
#include <memory>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

namespace {

struct Unit {
    qint64 seconds;
    URelativeDateTimeUnit unit;
};

// Largest first: the first unit the distance reaches is the one shown.
constexpr Unit units[] = {{31'536'000, UDAT_REL_UNIT_YEAR}, {2'592'000, UDAT_REL_UNIT_MONTH},
                          {604'800, UDAT_REL_UNIT_WEEK},    {86'400, UDAT_REL_UNIT_DAY},
                          {3'600, UDAT_REL_UNIT_HOUR},      {60, UDAT_REL_UNIT_MINUTE}};

// The key is the tag plus one letter for the style, so "en" gives "enF" and "enS". Entries are not
// removed, so the returned pointer stays valid after the lock is released.
icu::RelativeDateTimeFormatter* formatter(HistoryFormatterCache::Style style, const QString& languageTag) {
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<icu::RelativeDateTimeFormatter>> cache;
    const QString key = languageTag + (style == HistoryFormatterCache::Style::full ? u'F' : u'S');
    QMutexLocker lock(&mutex);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return it->get();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(languageTag.toStdString(), status);
    if (U_FAILURE(status) || locale.isBogus()) {
        // ICU calls do nothing when handed a status that already holds a failure, so it must be
        // cleared before the formatter is made.
        status = U_ZERO_ERROR;
        locale = icu::Locale::getEnglish();
    }
    const UDateRelativeDateTimeFormatterStyle icuStyle =
        style == HistoryFormatterCache::Style::full ? UDAT_STYLE_LONG : UDAT_STYLE_SHORT;
    auto made = std::make_shared<icu::RelativeDateTimeFormatter>(locale, nullptr, icuStyle,
                                                                 UDISPCTX_CAPITALIZATION_NONE, status);
    // A failure is not cached; the next call tries again.
    if (U_FAILURE(status))
        return nullptr;
    cache.insert(key, made);
    return made.get();
}

} // namespace

QString HistoryFormatterCache::relative(const QDateTime& date, const QDateTime& now, Style style,
                                        const QString& languageTag) {
    icu::RelativeDateTimeFormatter* f = formatter(style, languageTag);
    if (!f)
        return {};
    // Integer division drops the fraction toward zero, so up to 999 ms either way gives 0 and
    // reads as "now".
    const qint64 delta = date.msecsTo(now) / 1000; // positive: in the past
    const qint64 distance = std::llabs(delta);
    double value = double(distance);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const Unit& u : units)
        if (distance >= u.seconds) {
            // Rounded down: 5,400 seconds reach the hour, 5,400 / 3,600 is 1.5, and 1 hour is
            // shown.
            value = std::floor(double(distance) / double(u.seconds));
            unit = u.unit;
            break;
        }
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out;
    if (distance < 1)
        // A capture stamped a moment after this clock reads: "now", not "in 0 seconds".
        f->format(UDAT_DIRECTION_PLAIN, UDAT_ABSOLUTE_NOW, out, status);
    else
        f->formatNumeric(delta > 0 ? -value : value, unit, out, status);
    if (U_FAILURE(status))
        return {};
    std::string utf8;
    out.toUTF8String(utf8);
    return QString::fromStdString(utf8);
}

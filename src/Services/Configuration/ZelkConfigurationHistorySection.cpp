// The history tables: export, default document and import. The floating panel's settings are read
// and written here directly, with the panel manager's own clamping.
#include "Platform/Foundation/UserDefaults.h"
#include "Services/History/HistorySettings.h"
#include "ZelkConfigurationExporter.h"
#include "ZelkConfigurationImporter.h"

#include <algorithm>

namespace {

using namespace HistorySettings;

const QStringList history_backgroundStyles{QStringLiteral("hud"), QStringLiteral("solid")};
// The first entry is also what the exporter writes for a missing or unknown position, so the order
// of this list matters.
const QStringList history_positions{QStringLiteral("topCenter"), QStringLiteral("bottomCenter"),
                                    QStringLiteral("center")};
// "all" is deliberately not in this list: it stands for no stored filter and is handled separately
// on export and import.
const QStringList history_filterTypes{QStringLiteral("screenshot"), QStringLiteral("video"),
                                      QStringLiteral("gif")};

// The exporter clamps to these bounds and the importer checks against them, so an exported scale
// is always accepted again.
constexpr double history_minScale = 0.8;
constexpr double history_maxScale = 1.4;

QStringList historyPath(const char* key) {
    return {QStringLiteral("history"), QString::fromLatin1(key)};
}
// Three parts, because floating is a table nested inside history and is written under the header
// history.floating.
QStringList floatingPath(const char* key) {
    return {QStringLiteral("history"), QStringLiteral("floating"), QString::fromLatin1(key)};
}

} // namespace

namespace ZelkConfigurationExporter {

// Narrows the stored texts to names the importer knows, so that a stray value in the settings does
// not produce a file that is refused later.
void writeHistory(SimpleTOMLWriter& writer, UserDefaults& defaults) {
    writer.section(QStringLiteral("history"));
    writer.value(QStringLiteral("enabled"), enabled.read(defaults));
    writer.value(QStringLiteral("retention_days"), qint64(retentionDays.read(defaults)));
    writer.value(QStringLiteral("max_count"), qint64(maxCount.read(defaults)));
    // Only "solid" is recognized; any other stored text is written as the setting's fallback.
    writer.value(QStringLiteral("background_style"), backgroundStyle.read(defaults) == u"solid"
                                                         ? QStringLiteral("solid")
                                                         : backgroundStyle.fallback());
    writer.value(QStringLiteral("open_on_launch"), openOnLaunch.read(defaults));

    writer.section(QStringLiteral("history.floating"));
    writer.value(QStringLiteral("enabled"), floatingEnabled.read(defaults));
    // Asks for the stored value itself. When there is none, the empty text is not in the list and
    // the first position, topCenter, is written.
    const QString position = floatingPosition.stored(defaults).value_or(QString());
    writer.value(QStringLiteral("position"),
                 history_positions.contains(position) ? position : history_positions.first());
    const QString filter = floatingDefaultFilter.read(defaults);
    writer.value(QStringLiteral("default_filter"),
                 history_filterTypes.contains(filter) ? filter : QStringLiteral("all"));
    writer.value(QStringLiteral("max_displayed_items"), qint64(floatingMaxDisplayedItems.read(defaults)));
    // A stored scale of 2.0 is exported as 1.4, and one of 0.5 as 0.8. The setting itself is not
    // changed.
    writer.value(QStringLiteral("scale"),
                 std::clamp(floatingScale.read(defaults), history_minScale, history_maxScale));
    writer.value(QStringLiteral("auto_clear_days"), qint64(floatingAutoClearDays.read(defaults)));
}

} // namespace ZelkConfigurationExporter

namespace ZelkConfigurationDefaultDocument {

// Each number lies within the range collectHistory checks, for example 30 days within 0...90 and
// 10 items within 3...20. A change to one of those ranges has to keep these values inside it.
void writeHistory(SimpleTOMLWriter& writer) {
    writer.section(QStringLiteral("history"));
    writer.value(QStringLiteral("enabled"), true);
    writer.value(QStringLiteral("retention_days"), 30);
    writer.value(QStringLiteral("max_count"), 500);
    writer.value(QStringLiteral("background_style"), "hud");
    writer.value(QStringLiteral("open_on_launch"), false);
    writer.section(QStringLiteral("history.floating"));
    writer.value(QStringLiteral("enabled"), true);
    writer.value(QStringLiteral("position"), "topCenter");
    writer.value(QStringLiteral("default_filter"), "all");
    writer.value(QStringLiteral("max_displayed_items"), 10);
    writer.value(QStringLiteral("scale"), 1.0);
    writer.value(QStringLiteral("auto_clear_days"), 0);
}

} // namespace ZelkConfigurationDefaultDocument

namespace ZelkConfigurationImporter {

// Queues the changes for both history tables without writing any. A refused value is reported and
// the next key is still read, so one pass can report several mistakes.
void collectHistory(ZelkConfigurationReader& reader, UserDefaults& defaults,
                    ZelkConfigurationMutations& mutations) {
    UserDefaults* const d = &defaults;
    // Generic because the settings differ in type; it saves repeating the defaults in each call
    // below.
    const auto store = [&defaults](const auto& setting) { return storeInto(defaults, setting); };
    collectBool(reader, historyPath("enabled"), mutations, store(enabled));
    collectInt(reader, historyPath("retention_days"), 0, 90, mutations, store(retentionDays));
    collectInt(reader, historyPath("max_count"), 0, 1000, mutations, store(maxCount));
    collectEnumString(reader, historyPath("background_style"), history_backgroundStyles, mutations,
                      store(backgroundStyle));
    collectBool(reader, historyPath("open_on_launch"), mutations, store(openOnLaunch));

    collectBool(reader, floatingPath("enabled"), mutations, store(floatingEnabled));
    collectEnumString(reader, floatingPath("position"), history_positions, mutations,
                      store(floatingPosition));
    if (const std::optional<QString> filter = reader.string(floatingPath("default_filter"))) {
        // "all" removes the stored filter instead of writing a value, so this import never stores
        // the word itself. The three real types are stored as they are, and any other text is an
        // error.
        if (*filter == QStringLiteral("all"))
            mutations.push_back([d] { floatingDefaultFilter.remove(*d); });
        else if (history_filterTypes.contains(*filter))
            mutations.push_back([d, value = *filter] { floatingDefaultFilter.write(*d, value); });
        else
            reader.error(QStringLiteral("history.floating.default_filter is invalid"));
    }
    collectInt(reader, floatingPath("max_displayed_items"), 3, 20, mutations,
               store(floatingMaxDisplayedItems));
    // collectDouble has already refused a value outside 0.8...1.4, so 1.5 is reported and not
    // turned into 1.4. The clamp in the closure repeats the same bounds at the point of writing
    // and leaves accepted values as they are.
    collectDouble(reader, floatingPath("scale"), history_minScale, history_maxScale, mutations,
                  [d](double scale) {
                      floatingScale.write(*d, std::clamp(scale, history_minScale, history_maxScale));
                  });
    collectInt(reader, floatingPath("auto_clear_days"), 0, 365, mutations, store(floatingAutoClearDays));
}

} // namespace ZelkConfigurationImporter

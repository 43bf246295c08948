// The history tables: export, default document and import. The floating panel's keys are read and
// written here directly, with the panel manager's own fallbacks and clamping.
#include "Platform/Foundation/UserDefaults.h"
#include "ZelkConfigurationExporter.h"
#include "ZelkConfigurationImporter.h"

#include <algorithm>

namespace {

const QString history_enabledKey = QStringLiteral("history.enabled");
const QString history_retentionDaysKey = QStringLiteral("history.retentionDays");
const QString history_maxCountKey = QStringLiteral("history.maxCount");
const QString history_backgroundStyleKey = QStringLiteral("history.backgroundStyle");
const QString history_openOnLaunchKey = QStringLiteral("history.openOnLaunch");
const QString history_floatingEnabledKey = QStringLiteral("history.floating.enabled");
const QString history_positionKey = QStringLiteral("history.floating.position");
const QString history_defaultFilterKey = QStringLiteral("history.floating.defaultFilter");
const QString history_maxDisplayedKey = QStringLiteral("history.floating.maxDisplayedItems");
const QString history_scaleKey = QStringLiteral("history.floating.scale");
const QString history_autoClearDaysKey = QStringLiteral("history.floating.autoClearDays");

const QStringList history_backgroundStyles{QStringLiteral("hud"), QStringLiteral("solid")};
const QStringList history_positions{QStringLiteral("topCenter"), QStringLiteral("bottomCenter"),
                                    QStringLiteral("center")};
const QStringList history_filterTypes{QStringLiteral("screenshot"), QStringLiteral("video"),
                                      QStringLiteral("gif")};

constexpr double history_minScale = 0.8;
constexpr double history_maxScale = 1.4;

QStringList historyPath(const char* key) {
    return {QStringLiteral("history"), QString::fromLatin1(key)};
}
QStringList floatingPath(const char* key) {
    return {QStringLiteral("history"), QStringLiteral("floating"), QString::fromLatin1(key)};
}

} // namespace

namespace ZelkConfigurationExporter {

void writeHistory(SimpleTOMLWriter& writer, UserDefaults& defaults) {
    writer.section(QStringLiteral("history"));
    writer.value(QStringLiteral("enabled"), boolValue(defaults, history_enabledKey, true));
    writer.value(QStringLiteral("retention_days"), integerValue(defaults, history_retentionDaysKey, 30));
    writer.value(QStringLiteral("max_count"), integerValue(defaults, history_maxCountKey, 500));
    writer.value(QStringLiteral("background_style"),
                 defaults.optionalString(history_backgroundStyleKey) == "solid" ? QStringLiteral("solid")
                                                                                : QStringLiteral("hud"));
    writer.value(QStringLiteral("open_on_launch"), boolValue(defaults, history_openOnLaunchKey, false));

    writer.section(QStringLiteral("history.floating"));
    writer.value(QStringLiteral("enabled"), boolValue(defaults, history_floatingEnabledKey, true));
    const QString position = defaults.optionalString(history_positionKey).value_or(QString());
    writer.value(QStringLiteral("position"),
                 history_positions.contains(position) ? position : history_positions.first());
    const QString filter = defaults.optionalString(history_defaultFilterKey).value_or(QString());
    writer.value(QStringLiteral("default_filter"),
                 history_filterTypes.contains(filter) ? filter : QStringLiteral("all"));
    writer.value(QStringLiteral("max_displayed_items"), integerValue(defaults, history_maxDisplayedKey, 10));
    writer.value(QStringLiteral("scale"), std::clamp(doubleValue(defaults, history_scaleKey, 1.0),
                                                     history_minScale, history_maxScale));
    writer.value(QStringLiteral("auto_clear_days"), integerValue(defaults, history_autoClearDaysKey, 0));
}

} // namespace ZelkConfigurationExporter

namespace ZelkConfigurationDefaultDocument {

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

void collectHistory(ZelkConfigurationReader& reader, UserDefaults& defaults,
                    ZelkConfigurationMutations& mutations) {
    UserDefaults* const d = &defaults;
    auto store = [d](const QString& key) { return [d, key](const auto& value) { d->set(key, value); }; };
    collectBool(reader, historyPath("enabled"), mutations, store(history_enabledKey));
    collectInt(reader, historyPath("retention_days"), 0, 90, mutations, store(history_retentionDaysKey));
    collectInt(reader, historyPath("max_count"), 0, 1000, mutations, store(history_maxCountKey));
    collectEnumString(reader, historyPath("background_style"), history_backgroundStyles, mutations,
                      store(history_backgroundStyleKey));
    collectBool(reader, historyPath("open_on_launch"), mutations, store(history_openOnLaunchKey));

    collectBool(reader, floatingPath("enabled"), mutations, store(history_floatingEnabledKey));
    collectEnumString(reader, floatingPath("position"), history_positions, mutations,
                      store(history_positionKey));
    if (const std::optional<QString> filter = reader.string(floatingPath("default_filter"))) {
        if (*filter == QStringLiteral("all"))
            mutations.push_back([d] { d->remove(history_defaultFilterKey); });
        else if (history_filterTypes.contains(*filter))
            mutations.push_back([d, value = *filter] { d->set(history_defaultFilterKey, value); });
        else
            reader.error(QStringLiteral("history.floating.default_filter is invalid"));
    }
    collectInt(reader, floatingPath("max_displayed_items"), 3, 20, mutations, store(history_maxDisplayedKey));
    collectDouble(reader, floatingPath("scale"), history_minScale, history_maxScale, mutations,
                  [d](double scale) {
                      d->set(history_scaleKey, std::clamp(scale, history_minScale, history_maxScale));
                  });
    collectInt(reader, floatingPath("auto_clear_days"), 0, 365, mutations, store(history_autoClearDaysKey));
}

} // namespace ZelkConfigurationImporter

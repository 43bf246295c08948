/*
 * Parses two configuration texts, flattens each into a map from dotted key path to value, and
 * collects the backup's entries that are new or different. The message is then put together from
 * that result alone, without parsing again.
 */
#include "ConfigImportPreview.h"

#include "Services/Configuration/SimpleTOMLParser.h"
#include "Shared/Localization/Texts/PreferencesAdvanced.h"

#include <QMap>

namespace {

// Every plain value of the table by its dotted key path; arrays count as one value.
void flatten(const SimpleTOMLValue::Table& table, const QString& prefix,
             QMap<QString, SimpleTOMLValue>& out) {
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        // A key "size" inside table "capture" becomes "capture.size"; at the root the prefix is
        // empty and no dot is added.
        const QString path = prefix.isEmpty() ? it.key() : prefix + u'.' + it.key();
        if (const SimpleTOMLValue::Table* inner = it.value().asTable())
            flatten(*inner, path, out);
        else
            out.insert(path, it.value());
    }
}

} // namespace

std::optional<ConfigImportPreview> ConfigImportPreview::make(const QString& currentTOML,
                                                             const QString& backupTOML) {
    const auto current = SimpleTOMLParser::parse(currentTOML);
    const auto backup = SimpleTOMLParser::parse(backupTOML);
    if (!current || !backup)
        return std::nullopt;
    QMap<QString, SimpleTOMLValue> now, then;
    flatten(current->root, {}, now);
    flatten(backup->root, {}, then);
    ConfigImportPreview preview;
    // Only the backup's keys are walked, so a setting found in the current text alone is not
    // listed. QMap iterates in key order, which gives the list its order.
    for (auto it = then.cbegin(); it != then.cend(); ++it) {
        const auto existing = now.constFind(it.key());
        if (existing != now.cend() && *existing == it.value())
            continue;
        preview.changedKeyPaths << it.key();
        // The last segment of the path, so a base_url counts at any depth.
        const QString leaf = it.key().section(u'.', -1);
        const QString text = it.value().stringValue().value_or(QString());
        // The folder is set even when its text is empty, while an empty base URL is left out.
        if (it.key() == QLatin1String("general.export_location"))
            preview.exportFolder = text;
        else if (leaf == QLatin1String("base_url") && !text.isEmpty())
            preview.modelBaseURLs << text;
    }
    return preview;
}

QString ConfigImportPreview::message() const {
    if (changedKeyPaths.isEmpty())
        return L10n::PreferencesAdvanced::importPreviewNoChanges();
    QStringList lines{L10n::PreferencesAdvanced::importPreviewMessage(changedKeyPaths.size())};
    for (const QString& path : changedKeyPaths.mid(0, listedChanges))
        lines << QStringLiteral("• ") + path;
    // With 13 changes, ten are listed and this line reports 3.
    if (changedKeyPaths.size() > listedChanges)
        lines << L10n::PreferencesAdvanced::importPreviewMore(changedKeyPaths.size() - listedChanges);
    if (exportFolder || !modelBaseURLs.isEmpty())
        lines << QString();
    if (exportFolder)
        lines << L10n::PreferencesAdvanced::importPreviewExportFolder(*exportFolder);
    for (const QString& url : modelBaseURLs)
        lines << L10n::PreferencesAdvanced::importPreviewBaseURL(url);
    return lines.join(u'\n');
}

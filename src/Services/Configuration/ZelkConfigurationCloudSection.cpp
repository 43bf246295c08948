// The cloud and annotate tables: export, default document and import. No credential is read or
// written here; the keyring keeps them.
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Cloud/CloudExpireTime.h"
#include "Services/Cloud/CloudSettings.h"
#include "Services/Cloud/CloudStorageMode.h"
#include "Services/Cloud/CloudUploadFloatingPosition.h"
#include "Services/Cloud/ZelkCloudAPI.h"
#include "Shared/Models/AnnotateSettings.h"
#include "ZelkConfigurationExporter.h"
#include "ZelkConfigurationFlag.h"
#include "ZelkConfigurationImporter.h"

namespace {

// The texts the import accepts for each key; anything else is refused, so a new option has to be
// added to its list as well.
const QStringList cloudStorages{QStringLiteral("zelk_cloud"), QStringLiteral("custom")};
const QStringList cloudProviders{QStringLiteral("aws_s3"), QStringLiteral("cloudflare_r2"),
                                 QStringLiteral("google_drive")};
const QStringList hostedExpiries{QStringLiteral("1d"), QStringLiteral("3d"), QStringLiteral("7d"),
                                 QStringLiteral("14d"), QStringLiteral("30d")};
// Custom storage allows three more values than the hosted list: "90d" passes for expire_time but
// is refused for zelk_cloud_expire_time.
const QStringList customExpiries{QStringLiteral("1d"),  QStringLiteral("3d"),       QStringLiteral("7d"),
                                 QStringLiteral("14d"), QStringLiteral("30d"),      QStringLiteral("60d"),
                                 QStringLiteral("90d"), QStringLiteral("permanent")};
const QStringList uploadsPositions{QStringLiteral("top"), QStringLiteral("center"), QStringLiteral("bottom")};

// This list and startTools serve both directions: the import refuses other texts, and the export
// replaces a stored text outside the list with the setting's fallback.
const QStringList clipboardBehaviors{QStringLiteral("ask"), QStringLiteral("loadAutomatically"),
                                     QStringLiteral("doNothing")};
const QStringList startTools{
    QStringLiteral("selection"),   QStringLiteral("rectangle"), QStringLiteral("oval"),
    QStringLiteral("line"),        QStringLiteral("arrow"),     QStringLiteral("pencil"),
    QStringLiteral("text"),        QStringLiteral("tag"),       QStringLiteral("blur"),
    QStringLiteral("highlighter"), QStringLiteral("watermark")};

using AnnotateFlag = ZelkConfigurationFlag;
// The rows hold only the key, as the functions below add the "annotate" table themselves. Export,
// default document and import share them.
constexpr AnnotateFlag annotateFlags[] = {
    {"remember_last_tool", &AnnotateSettings::rememberLastTool},
    {"close_after_drag", &AnnotateSettings::closeAfterDrag},
    {"bring_forward_after_drag", &AnnotateSettings::bringForwardAfterDrag},
    {"quick_properties_sync", &AnnotateSettings::quickPropertiesSyncEnabled},
    {"combine_save_as_edit", &AnnotateSettings::combineSaveAsEdit},
    {"crop_snap_to_edges", &AnnotateSettings::cropSnapToEdgesEnabled},
    {"highlighter_text_snapping", &AnnotateSettings::highlighterTextSnappingEnabled},
};

// The fallback is for a key that was never stored; a stored empty string is returned as it is.
QString storedOr(const UserDefaults& defaults, const QString& key, const QString& fallback) {
    return defaults.optionalString(key).value_or(fallback);
}

// A stored text that is missing or not in `allowed` gives the fallback, so an outdated or damaged
// value does not reach the exported file.
QString storedAmong(const UserDefaults& defaults, const Setting<QString>& setting,
                    const QStringList& allowed) {
    const std::optional<QString> text = setting.stored(defaults);
    return text && allowed.contains(*text) ? *text : setting.fallback();
}

// The reader's path of a key in the cloud table: "region" gives cloud, region.
QStringList c(const char* key) {
    return {QStringLiteral("cloud"), QString::fromLatin1(key)};
}

} // namespace

namespace ZelkConfigurationExporter {

// The provider decides which keys follow, so a file describes one kind of storage only. The
// storage mode, the hosted expiry and the window position are written in either case.
void writeCloud(SimpleTOMLWriter& writer, UserDefaults& defaults) {
    writer.section(QStringLiteral("cloud"));
    writer.value(QStringLiteral("storage"), toRaw(CloudStorageModes::stored(defaults)));
    writer.value(QStringLiteral("zelk_cloud_expire_time"), toRaw(ZelkCloudAPI::storedExpireTime(defaults)));
    const QString provider = CloudSettings::providerType.read(defaults);
    writer.value(QStringLiteral("provider"), provider);
    if (provider == QStringLiteral("google_drive")) {
        // Google Drive keeps its folder name in the bucket setting, so the same stored value
        // leaves under another key. collectCloud has the same fallback name and must change
        // together with this one.
        writer.value(QStringLiteral("folder_name"),
                     storedOr(defaults, CloudSettings::bucket.name(), QStringLiteral("Zelk Rovozizoro")));
    } else {
        writer.value(QStringLiteral("bucket"), CloudSettings::bucket.read(defaults));
        writer.value(QStringLiteral("region"), CloudSettings::region.read(defaults));
        writer.value(QStringLiteral("endpoint"), CloudSettings::endpoint.read(defaults));
        writer.value(QStringLiteral("custom_domain"), CloudSettings::customDomain.read(defaults));
        writer.value(QStringLiteral("expire_time"), CloudSettings::expireTime.read(defaults));
    }
    writer.value(QStringLiteral("uploads_window_position"),
                 toRaw(CloudUploadFloatingPositions::stored(defaults)));
}

void writeAnnotate(SimpleTOMLWriter& writer, UserDefaults& defaults) {
    writer.section(QStringLiteral("annotate"));
    writer.value(QStringLiteral("clipboard_image_open_behavior"),
                 storedAmong(defaults, AnnotateSettings::clipboardImageOpenBehavior, clipboardBehaviors));
    writer.value(QStringLiteral("default_tool"),
                 storedAmong(defaults, AnnotateSettings::defaultTool, startTools));
    for (const AnnotateFlag& flag : annotateFlags)
        writer.value(QString::fromLatin1(flag.key), flag.setting->read(defaults));
}

} // namespace ZelkConfigurationExporter

namespace ZelkConfigurationDefaultDocument {

void writeCloud(SimpleTOMLWriter& writer) {
    writer.section(QStringLiteral("cloud"));
    writer.value(QStringLiteral("storage"), "zelk_cloud");
    writer.value(QStringLiteral("zelk_cloud_expire_time"), "7d");
    // This provider takes the bucket form of the table, so the default document has no
    // folder_name.
    writer.value(QStringLiteral("provider"), "aws_s3");
    writer.value(QStringLiteral("bucket"), "");
    writer.value(QStringLiteral("region"), "us-east-1");
    writer.value(QStringLiteral("endpoint"), "");
    writer.value(QStringLiteral("custom_domain"), "");
    writer.value(QStringLiteral("expire_time"), "7d");
    writer.value(QStringLiteral("uploads_window_position"), "center");
}

void writeAnnotate(SimpleTOMLWriter& writer) {
    writer.section(QStringLiteral("annotate"));
    // The two choices and the flags below take their defaults from the settings, so a changed
    // default shows up here by itself.
    writer.value(QStringLiteral("clipboard_image_open_behavior"),
                 AnnotateSettings::clipboardImageOpenBehavior.fallback());
    writer.value(QStringLiteral("default_tool"), AnnotateSettings::defaultTool.fallback());
    for (const AnnotateFlag& flag : annotateFlags)
        writer.value(QString::fromLatin1(flag.key), flag.setting->defaultValue);
}

} // namespace ZelkConfigurationDefaultDocument

namespace ZelkConfigurationImporter {

// Sorts the keys into two groups. Provider, bucket or folder name, region and endpoint describe a
// storage and go through collectDescription, which protects one already configured; the others are
// preferences and are queued whenever they are valid.
void collectCloud(ZelkConfigurationReader& reader, UserDefaults& defaults,
                  ZelkConfigurationMutations& mutations) {
    UserDefaults* const d = &defaults;
    // Builds a setter for a key. The pointer and the key are copied into it because it is called
    // after this function has returned.
    auto store = [d](const QString& key) { return [d, key](const QString& value) { d->set(key, value); }; };
    // While a custom storage is configured, its description stays with its keyring credentials: a
    // file from another machine must not point them at another service.
    const bool configured = defaults.boolValue(CloudSettings::configured.name());
    const QString configuredProvider = CloudSettings::providerType.read(defaults);
    // Compared as an export of this machine writes them, so its own file warns of nothing.
    auto collectDescription = [&](const char* key, const QString& defaultsKey, const QString& fallback,
                                  const QStringList* allowed) {
        const std::optional<QString> text = reader.string(c(key));
        if (!text)
            return;
        // Comes before the configured check, so an unknown provider is an error even where a valid
        // but different one would only give a warning.
        if (allowed && !allowed->contains(*text)) {
            reader.error(QStringLiteral("cloud.%1 must be one of: ").arg(QLatin1String(key)) +
                         allowed->join(QStringLiteral(", ")));
            return;
        }
        // The fallback stands in for a value never stored. On a configured machine with no region
        // stored, "us-east-1" in the file passes without a word, while "eu-west-1" gives a warning
        // and is dropped.
        if (configured && storedOr(defaults, defaultsKey, fallback) != *text) {
            reader.warning(QStringLiteral("cloud.%1 differs from the configured %2 storage; kept")
                               .arg(QLatin1String(key), configuredProvider));
            return;
        }
        // Reached when no storage is configured or when the text equals the current one; in the
        // latter case the write changes nothing in effect.
        mutations.push_back([d, defaultsKey, value = *text] { d->set(defaultsKey, value); });
    };
    collectEnumString(reader, c("storage"), cloudStorages, mutations, store(CloudStorageModes::defaultsKey));
    collectEnumString(reader, c("zelk_cloud_expire_time"), hostedExpiries, mutations,
                      store(ZelkCloudAPI::expireTimeDefaultsKey));
    // Follows the configured provider, not the one in the file, because the comparison is with
    // what this machine would export: a Drive storage without a stored name exports the default
    // folder name, the others an empty bucket.
    const QString bucketFallback =
        configuredProvider == QStringLiteral("google_drive") ? QStringLiteral("Zelk Rovozizoro") : QString();
    collectDescription("provider", CloudSettings::providerType.name(), QStringLiteral("aws_s3"),
                       &cloudProviders);
    // Both keys lead to the one bucket setting, as an export writes only the one that suits its
    // provider.
    collectDescription("bucket", CloudSettings::bucket.name(), bucketFallback, nullptr);
    collectDescription("folder_name", CloudSettings::bucket.name(), bucketFallback, nullptr);
    collectDescription("region", CloudSettings::region.name(), QStringLiteral("us-east-1"), nullptr);
    collectDescription("endpoint", CloudSettings::endpoint.name(), QString(), nullptr);
    // The custom domain and the expiry are not compared with a configured storage; a valid value
    // from the file is taken in either case.
    collectString(reader, c("custom_domain"), mutations, store(CloudSettings::customDomain.name()));
    collectEnumString(reader, c("expire_time"), customExpiries, mutations,
                      store(CloudSettings::expireTime.name()));
    collectEnumString(reader, c("uploads_window_position"), uploadsPositions, mutations,
                      storeInto(defaults, CloudUploadFloatingPositions::setting));
}

// Each key is independent here: one that is missing from the file queues nothing and leaves its
// setting alone, and the keys after it are still read.
void collectAnnotate(ZelkConfigurationReader& reader, UserDefaults& defaults,
                     ZelkConfigurationMutations& mutations) {
    const QString table = QStringLiteral("annotate");
    collectEnumString(reader, {table, QStringLiteral("clipboard_image_open_behavior")}, clipboardBehaviors,
                      mutations, storeInto(defaults, AnnotateSettings::clipboardImageOpenBehavior));
    collectEnumString(reader, {table, QStringLiteral("default_tool")}, startTools, mutations,
                      storeInto(defaults, AnnotateSettings::defaultTool));
    // The same rows the exporter writes, so each exported flag is read back under its own name.
    for (const AnnotateFlag& flag : annotateFlags)
        collectBool(reader, {table, QString::fromLatin1(flag.key)}, mutations,
                    storeInto(defaults, *flag.setting));
}

} // namespace ZelkConfigurationImporter

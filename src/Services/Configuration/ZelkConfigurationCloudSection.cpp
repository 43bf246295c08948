// The cloud and annotate tables: export, default document and import. No credential is read or
// written here; the keyring keeps them.
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Cloud/CloudExpireTime.h"
#include "Services/Cloud/CloudStorageMode.h"
#include "Services/Cloud/CloudUploadFloatingPosition.h"
#include "Services/Cloud/ZelkCloudAPI.h"
#include "ZelkConfigurationExporter.h"
#include "ZelkConfigurationFlag.h"
#include "ZelkConfigurationImporter.h"

namespace {

const QString cloudProviderKey = QStringLiteral("cloud.providerType");
const QString cloudBucketKey = QStringLiteral("cloud.bucket");
const QString cloudRegionKey = QStringLiteral("cloud.region");
const QString cloudEndpointKey = QStringLiteral("cloud.endpoint");
const QString cloudCustomDomainKey = QStringLiteral("cloud.customDomain");
const QString cloudExpireTimeKey = QStringLiteral("cloud.expireTime");
const QString cloudConfiguredKey = QStringLiteral("cloud.configured");

const QStringList cloudStorages{QStringLiteral("zelk_cloud"), QStringLiteral("custom")};
const QStringList cloudProviders{QStringLiteral("aws_s3"), QStringLiteral("cloudflare_r2"),
                                 QStringLiteral("google_drive")};
const QStringList hostedExpiries{QStringLiteral("1d"), QStringLiteral("3d"), QStringLiteral("7d"),
                                 QStringLiteral("14d"), QStringLiteral("30d")};
const QStringList customExpiries{QStringLiteral("1d"),  QStringLiteral("3d"),       QStringLiteral("7d"),
                                 QStringLiteral("14d"), QStringLiteral("30d"),      QStringLiteral("60d"),
                                 QStringLiteral("90d"), QStringLiteral("permanent")};
const QStringList uploadsPositions{QStringLiteral("top"), QStringLiteral("center"), QStringLiteral("bottom")};

const QStringList clipboardBehaviors{QStringLiteral("ask"), QStringLiteral("loadAutomatically"),
                                     QStringLiteral("doNothing")};
const QStringList startTools{
    QStringLiteral("selection"),   QStringLiteral("rectangle"), QStringLiteral("oval"),
    QStringLiteral("line"),        QStringLiteral("arrow"),     QStringLiteral("pencil"),
    QStringLiteral("text"),        QStringLiteral("tag"),       QStringLiteral("blur"),
    QStringLiteral("highlighter"), QStringLiteral("watermark")};

using AnnotateFlag = ZelkConfigurationFlag;
constexpr AnnotateFlag annotateFlags[] = {
    {"remember_last_tool", "annotate.rememberLastTool", false},
    {"close_after_drag", "annotate.closeAfterDrag", true},
    {"bring_forward_after_drag", "annotate.bringForwardAfterDrag", false},
    {"quick_properties_sync", "annotate.quickPropertiesSyncEnabled", true},
    {"combine_save_as_edit", "annotate.combineSaveAsEdit", true},
    {"crop_snap_to_edges", "annotate.cropSnapToEdgesEnabled", true},
    {"highlighter_text_snapping", "annotate.highlighterTextSnappingEnabled", true},
};

QString storedOr(const UserDefaults& defaults, const QString& key, const QString& fallback) {
    return defaults.optionalString(key).value_or(fallback);
}

QString storedAmong(const UserDefaults& defaults, const QString& key, const QStringList& allowed,
                    const QString& fallback) {
    const std::optional<QString> text = defaults.optionalString(key);
    return text && allowed.contains(*text) ? *text : fallback;
}

QStringList c(const char* key) {
    return {QStringLiteral("cloud"), QString::fromLatin1(key)};
}

} // namespace

namespace ZelkConfigurationExporter {

void writeCloud(SimpleTOMLWriter& writer, UserDefaults& defaults) {
    writer.section(QStringLiteral("cloud"));
    writer.value(QStringLiteral("storage"), toRaw(CloudStorageModes::stored(defaults)));
    writer.value(QStringLiteral("zelk_cloud_expire_time"), toRaw(ZelkCloudAPI::storedExpireTime(defaults)));
    const QString provider = storedOr(defaults, cloudProviderKey, QStringLiteral("aws_s3"));
    writer.value(QStringLiteral("provider"), provider);
    if (provider == QStringLiteral("google_drive")) {
        writer.value(QStringLiteral("folder_name"),
                     storedOr(defaults, cloudBucketKey, QStringLiteral("Zelk Rovozizoro")));
    } else {
        writer.value(QStringLiteral("bucket"), storedOr(defaults, cloudBucketKey, QString()));
        writer.value(QStringLiteral("region"),
                     storedOr(defaults, cloudRegionKey, QStringLiteral("us-east-1")));
        writer.value(QStringLiteral("endpoint"), storedOr(defaults, cloudEndpointKey, QString()));
        writer.value(QStringLiteral("custom_domain"), storedOr(defaults, cloudCustomDomainKey, QString()));
        writer.value(QStringLiteral("expire_time"),
                     storedOr(defaults, cloudExpireTimeKey, QStringLiteral("7d")));
    }
    writer.value(QStringLiteral("uploads_window_position"),
                 toRaw(CloudUploadFloatingPositions::stored(defaults)));
}

void writeAnnotate(SimpleTOMLWriter& writer, UserDefaults& defaults) {
    writer.section(QStringLiteral("annotate"));
    writer.value(QStringLiteral("clipboard_image_open_behavior"),
                 storedAmong(defaults, QStringLiteral("annotate.clipboardImageOpenBehavior"),
                             clipboardBehaviors, QStringLiteral("ask")));
    writer.value(QStringLiteral("default_tool"), storedAmong(defaults, QStringLiteral("annotate.defaultTool"),
                                                             startTools, QStringLiteral("selection")));
    for (const AnnotateFlag& flag : annotateFlags)
        writer.value(QString::fromLatin1(flag.key),
                     boolValue(defaults, QString::fromLatin1(flag.defaultsKey), flag.fallback));
}

} // namespace ZelkConfigurationExporter

namespace ZelkConfigurationDefaultDocument {

void writeCloud(SimpleTOMLWriter& writer) {
    writer.section(QStringLiteral("cloud"));
    writer.value(QStringLiteral("storage"), "zelk_cloud");
    writer.value(QStringLiteral("zelk_cloud_expire_time"), "7d");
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
    writer.value(QStringLiteral("clipboard_image_open_behavior"), "ask");
    writer.value(QStringLiteral("default_tool"), "selection");
    for (const AnnotateFlag& flag : annotateFlags)
        writer.value(QString::fromLatin1(flag.key), flag.fallback);
}

} // namespace ZelkConfigurationDefaultDocument

namespace ZelkConfigurationImporter {

void collectCloud(ZelkConfigurationReader& reader, UserDefaults& defaults,
                  ZelkConfigurationMutations& mutations) {
    UserDefaults* const d = &defaults;
    auto store = [d](const QString& key) { return [d, key](const QString& value) { d->set(key, value); }; };
    // While a custom storage is configured, its description stays with its keyring credentials: a
    // file from another machine must not point them at another service.
    const bool configured = defaults.boolValue(cloudConfiguredKey);
    const QString configuredProvider = storedOr(defaults, cloudProviderKey, QStringLiteral("aws_s3"));
    // Compared as an export of this machine writes them, so its own file warns of nothing.
    auto collectDescription = [&](const char* key, const QString& defaultsKey, const QString& fallback,
                                  const QStringList* allowed) {
        const std::optional<QString> text = reader.string(c(key));
        if (!text)
            return;
        if (allowed && !allowed->contains(*text)) {
            reader.error(QStringLiteral("cloud.%1 must be one of: ").arg(QLatin1String(key)) +
                         allowed->join(QStringLiteral(", ")));
            return;
        }
        if (configured && storedOr(defaults, defaultsKey, fallback) != *text) {
            reader.warning(QStringLiteral("cloud.%1 differs from the configured %2 storage; kept")
                               .arg(QLatin1String(key), configuredProvider));
            return;
        }
        mutations.push_back([d, defaultsKey, value = *text] { d->set(defaultsKey, value); });
    };
    collectEnumString(reader, c("storage"), cloudStorages, mutations, store(CloudStorageModes::defaultsKey));
    collectEnumString(reader, c("zelk_cloud_expire_time"), hostedExpiries, mutations,
                      store(ZelkCloudAPI::expireTimeDefaultsKey));
    const QString bucketFallback =
        configuredProvider == QStringLiteral("google_drive") ? QStringLiteral("Zelk Rovozizoro") : QString();
    collectDescription("provider", cloudProviderKey, QStringLiteral("aws_s3"), &cloudProviders);
    collectDescription("bucket", cloudBucketKey, bucketFallback, nullptr);
    collectDescription("folder_name", cloudBucketKey, bucketFallback, nullptr);
    collectDescription("region", cloudRegionKey, QStringLiteral("us-east-1"), nullptr);
    collectDescription("endpoint", cloudEndpointKey, QString(), nullptr);
    collectString(reader, c("custom_domain"), mutations, store(cloudCustomDomainKey));
    collectEnumString(reader, c("expire_time"), customExpiries, mutations, store(cloudExpireTimeKey));
    collectEnumString(reader, c("uploads_window_position"), uploadsPositions, mutations,
                      store(CloudUploadFloatingPositions::defaultsKey));
}

void collectAnnotate(ZelkConfigurationReader& reader, UserDefaults& defaults,
                     ZelkConfigurationMutations& mutations) {
    UserDefaults* const d = &defaults;
    auto store = [d](const QString& key) { return [d, key](const auto& value) { d->set(key, value); }; };
    const QString table = QStringLiteral("annotate");
    collectEnumString(reader, {table, QStringLiteral("clipboard_image_open_behavior")}, clipboardBehaviors,
                      mutations, store(QStringLiteral("annotate.clipboardImageOpenBehavior")));
    collectEnumString(reader, {table, QStringLiteral("default_tool")}, startTools, mutations,
                      store(QStringLiteral("annotate.defaultTool")));
    for (const AnnotateFlag& flag : annotateFlags)
        collectBool(reader, {table, QString::fromLatin1(flag.key)}, mutations,
                    store(QString::fromLatin1(flag.defaultsKey)));
}

} // namespace ZelkConfigurationImporter

/*
 * Reads settings and trashes files through GIO, turning its C results into Qt types. Results are
 * copied before the GLib objects that own them are released.
 */
#include "GioDesktop.h"

#include <QFile>

#include <gio/gio.h>

namespace GioDesktop {

std::optional<GSettingsText> readGSettings(const char* schemaId, const char* key) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return std::nullopt;
    // TRUE searches the parent sources too. Looking the schema up first matters because GSettings
    // aborts the process on an unknown schema.
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaId, TRUE);
    if (!schema)
        return std::nullopt;
    std::optional<GSettingsText> result;
    // Reading a key that the schema lacks would abort as well.
    if (g_settings_schema_has_key(schema, key)) {
        GSettingsText text;
        GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
        GVariant* value = g_settings_get_value(settings, key);
        // A value of another type leaves the list empty, yet the result is still returned with its
        // summary.
        if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING_ARRAY)) {
            gsize n = 0;
            const gchar** strv = g_variant_get_strv(value, &n);
            for (gsize i = 0; i < n; ++i)
                text.values << QString::fromUtf8(strv[i]);
            // Only the array is freed; its strings belong to value, which must live until they are
            // copied.
            g_free(strv);
        } else if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
            text.values << QString::fromUtf8(g_variant_get_string(value, nullptr));
        } else if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
            text.values << QString::fromLatin1(g_variant_get_boolean(value) ? "true" : "false");
        }
        g_variant_unref(value);
        GSettingsSchemaKey* schemaKey = g_settings_schema_get_key(schema, key);
        if (const gchar* summary = g_settings_schema_key_get_summary(schemaKey))
            text.summary = QString::fromUtf8(summary);
        g_settings_schema_key_unref(schemaKey);
        g_object_unref(settings);
        result = std::move(text);
    }
    g_settings_schema_unref(schema);
    return result;
}

std::expected<void, QString> moveToTrash(const QString& path) {
    // GIO wants the path in the file system's encoding, not as UTF-16.
    const QByteArray native = QFile::encodeName(path);
    GFile* file = g_file_new_for_path(native.constData());
    GError* error = nullptr;
    const gboolean trashed = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    if (trashed)
        return {};
    // The message is copied before the error that owns it is freed.
    const QString message = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
    if (error)
        g_error_free(error);
    return std::unexpected(message);
}

} // namespace GioDesktop

// The tables general, updates, diagnostics and menu_bar: export, default document and import.
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Appearance/ThemeManager.h"
#include "Services/Diagnostics/DiagnosticsSettings.h"
#include "Services/FileAccess/SandboxFileAccessManager.h"
#include "Services/Updates/UpdaterManager.h"
#include "Shared/Localization/AppLanguageManager.h"
#include "Shared/Models/ApplicationSettings.h"
#include "Shared/Services/SoundManager.h"
#include "ZelkConfigurationExporter.h"
#include "ZelkConfigurationImporter.h"
#include "ZelkConfigurationPaths.h"
#include "ZelkConfigurationStores.h"

#include <algorithm>

namespace {

// Builds the two-part key path the reader looks up, such as general, language.
QStringList p(const char* table, const char* key) {
    return {QString::fromLatin1(table), QString::fromLatin1(key)};
}

} // namespace

namespace ZelkConfigurationExporter {

// Reduces the language choice to one identifier the importer accepts. Only the first language in
// the list counts, and one that cannot be normalized is written as "system".
QString language(const UserDefaults& defaults) {
    // Without an override of our own the system's languages answer, as the platform's lookup does.
    QVariant stored = defaults.object(AppLanguageManager::overrideKey);
    QStringList languages;
    // A stored override that is not a string array leaves the list empty and so exports "system".
    // The system's languages are asked only when nothing is stored at all.
    if (stored.isValid()) {
        if (const auto list = defaults.optionalStringArray(AppLanguageManager::overrideKey))
            languages = *list;
    } else {
        languages = AppLanguageManager::systemPreferredLanguages();
    }
    if (languages.isEmpty())
        return QStringLiteral("system");
    return AppLanguageManager::normalizedLanguageIdentifier(languages.first())
        .value_or(QStringLiteral("system"));
}

// Matches the stored spelling exactly, capital letter included. A missing value or any other text
// is exported as "system".
QString appearance(const UserDefaults& defaults) {
    const std::optional<QString> mode = defaults.optionalString(ThemeManager::appearanceModeKey);
    if (mode == QStringLiteral("Light"))
        return QStringLiteral("light");
    if (mode == QStringLiteral("Dark"))
        return QStringLiteral("dark");
    return QStringLiteral("system");
}

// Values come from two places: plain settings are read from the defaults, while the login item,
// the export folder and the update switches are asked of the stores.
void writeGeneral(SimpleTOMLWriter& writer, UserDefaults& defaults, ZelkConfigurationStores& stores) {
    writer.section(QStringLiteral("general"));
    writer.value(QStringLiteral("language"), language(defaults));
    writer.value(QStringLiteral("appearance"), appearance(defaults));
    writer.value(QStringLiteral("play_sounds"), SoundManager::playSounds.read(defaults));
    writer.value(QStringLiteral("url_scheme_enabled"), ApplicationSettings::urlSchemeEnabled.read(defaults));
    writer.value(QStringLiteral("show_menu_bar_icon"), ApplicationSettings::showMenuBarIcon.read(defaults));
    writer.value(QStringLiteral("start_at_login"), stores.isLoginItemEnabled());
    writer.value(QStringLiteral("export_location"),
                 ZelkConfigurationPaths::collapsingHomePath(stores.exportLocationPath()));

    writer.section(QStringLiteral("updates"));
    writer.value(QStringLiteral("check_automatically"), stores.automaticallyChecksForUpdates());
    writer.value(QStringLiteral("download_automatically"), stores.automaticallyDownloadsUpdates());
    // Whatever is stored, only the two names the importer allows are written: anything other than
    // "beta" becomes "stable".
    writer.value(QStringLiteral("channel"),
                 UpdaterManager::channelSetting.read(defaults) == QStringLiteral("beta")
                     ? QStringLiteral("beta")
                     : QStringLiteral("stable"));

    writer.section(QStringLiteral("diagnostics"));
    writer.value(QStringLiteral("enabled"), DiagnosticsSettings::enabled.read(defaults));
    writer.value(QStringLiteral("retention_days"), qint64(DiagnosticsSettings::retentionDays.read(defaults)));
}

void writeMenuBar(SimpleTOMLWriter& writer, ZelkConfigurationStores& stores) {
    writer.section(QStringLiteral("menu_bar"));
    writer.value(QStringLiteral("icon_style"), stores.menuBarIconStyle());
    writer.stringArray(QStringLiteral("item_order"), stores.menuBarItemOrder());
    QStringList hidden = stores.menuBarHiddenItems();
    // Sorting makes the text independent of the order in which the store lists the hidden items.
    // item_order above is left unsorted because there the order is the setting itself.
    std::ranges::sort(hidden);
    writer.stringArray(QStringLiteral("hidden_items"), hidden);
}

} // namespace ZelkConfigurationExporter

namespace ZelkConfigurationDefaultDocument {

// Writes fixed values; only the export folder is asked of the stores. The literals have to stay
// within what collectGeneral accepts, such as 3 retention days within 1...30.
void writeGeneral(SimpleTOMLWriter& writer, ZelkConfigurationStores& stores) {
    writer.section(QStringLiteral("general"));
    writer.value(QStringLiteral("language"), "system");
    writer.value(QStringLiteral("appearance"), "system");
    writer.value(QStringLiteral("play_sounds"), false);
    writer.value(QStringLiteral("url_scheme_enabled"), true);
    writer.value(QStringLiteral("show_menu_bar_icon"), true);
    writer.value(QStringLiteral("start_at_login"), false);
    writer.value(QStringLiteral("export_location"), stores.defaultExportDirectoryPath());

    // The channel is left out, so restoring the defaults keeps it.
    writer.section(QStringLiteral("updates"));
    writer.value(QStringLiteral("check_automatically"), true);
    writer.value(QStringLiteral("download_automatically"), false);

    writer.section(QStringLiteral("diagnostics"));
    writer.value(QStringLiteral("enabled"), true);
    writer.value(QStringLiteral("retention_days"), 3);
}

} // namespace ZelkConfigurationDefaultDocument

namespace ZelkConfigurationImporter {

// The three names match in any case, so "LIGHT" gives light. Other text goes to fromRaw as it was
// written, not lowercased, and an empty result is reported by the caller.
std::optional<AppearanceMode> appearanceMode(const QString& text) {
    const QString lower = text.toLower();
    if (lower == QStringLiteral("system"))
        return AppearanceMode::system;
    if (lower == QStringLiteral("light"))
        return AppearanceMode::light;
    if (lower == QStringLiteral("dark"))
        return AppearanceMode::dark;
    return fromRaw<AppearanceMode>(text);
}

// Checks the three tables and queues one closure for each accepted value; no setting changes until
// applyPrepared runs the list. The closures hold plain pointers to the defaults and the stores, so
// both must outlive the mutations.
void collectGeneral(ZelkConfigurationReader& reader, UserDefaults& defaults, ZelkConfigurationStores& stores,
                    bool isStandardDomain, ZelkConfigurationMutations& mutations) {
    ZelkConfigurationStores* const s = &stores;
    UserDefaults* const d = &defaults;

    if (const std::optional<QString> text = reader.string(p("general", "language"))) {
        // Stays unset only when the language is not supported. "system" sets it to an empty
        // string, which is a valid choice and must not be taken for a failure.
        std::optional<QString> identifier;
        if (*text == QStringLiteral("system"))
            identifier = QString();
        else
            identifier = AppLanguageManager::normalizedLanguageIdentifier(*text);
        if (identifier)
            mutations.push_back([s, id = *identifier] { s->selectLanguage(id); });
        else
            reader.error(
                QStringLiteral("general.language must be system or a supported language identifier"));
    }

    if (const std::optional<QString> text = reader.string(p("general", "appearance"))) {
        const std::optional<AppearanceMode> mode = appearanceMode(*text);
        if (!mode) {
            // The rest of general and the updates and diagnostics tables are not read.
            reader.error(QStringLiteral("general.appearance must be system, light, or dark"));
            // Mistakes further down these tables therefore show up only once the appearance is
            // valid. A language change already queued is not applied, since an error stops the
            // whole import.
            return;
        }
        mutations.push_back([s, mode = *mode] { s->setPreferredAppearance(mode); });
    }

    collectBool(reader, p("general", "play_sounds"), mutations,
                storeInto(defaults, SoundManager::playSounds));
    collectBool(reader, p("general", "url_scheme_enabled"), mutations,
                storeInto(defaults, ApplicationSettings::urlSchemeEnabled));
    // The setting is written for any defaults, but the live status item is synchronized only for
    // the standard domain. An import into another domain thus leaves the visible icon alone. The
    // write comes first, so the stored value is already new when the synchronization runs.
    collectBool(reader, p("general", "show_menu_bar_icon"), mutations, [d, s, isStandardDomain](bool on) {
        ApplicationSettings::showMenuBarIcon.write(*d, on);
        if (isStandardDomain)
            s->syncStatusItemVisibility();
    });
    collectBool(reader, p("general", "start_at_login"), mutations,
                [s](bool on) { s->setLoginItemEnabled(on); });

    if (const std::optional<QString> text = reader.string(p("general", "export_location"))) {
        // Refused as the settings file's own value is, so neither file can send captures elsewhere.
        if (const auto folder = SandboxFileAccessManager::usableExportFolder(*text); !folder)
            reader.error(QStringLiteral("general.export_location ") + folder.error());
        else
            mutations.push_back(
                [d, expanded = *folder] { d->set(SandboxFileAccessManager::exportLocationKey, expanded); });
    }

    collectBool(reader, p("updates", "check_automatically"), mutations,
                [s](bool on) { s->setAutomaticallyChecksForUpdates(on); });
    collectBool(reader, p("updates", "download_automatically"), mutations,
                [s](bool on) { s->setAutomaticallyDownloadsUpdates(on); });
    // Unlike the appearance, the channel must match exactly: "Beta" is refused. An absent channel
    // queues nothing, which is what lets the default document leave it out.
    collectEnumString(reader, p("updates", "channel"), {QStringLiteral("stable"), QStringLiteral("beta")},
                      mutations, storeInto(defaults, UpdaterManager::channelSetting));

    collectBool(reader, p("diagnostics", "enabled"), mutations,
                storeInto(defaults, DiagnosticsSettings::enabled));
    // Both ends are allowed: 1 and 30 pass, while 0 and 31 are errors rather than being pulled
    // into range.
    collectInt(reader, p("diagnostics", "retention_days"), 1, 30, mutations,
               storeInto(defaults, DiagnosticsSettings::retentionDays));
}

// Treats its two kinds of input differently: an unknown icon style is an error, while unknown item
// names are dropped without an issue.
void collectMenuBar(ZelkConfigurationReader& reader, ZelkConfigurationStores& stores,
                    ZelkConfigurationMutations& mutations) {
    ZelkConfigurationStores* const s = &stores;
    if (const std::optional<QString> style = reader.string(p("menu_bar", "icon_style"))) {
        if (!stores.menuBarIconStyles().contains(*style)) {
            reader.error(QStringLiteral("menu_bar.icon_style is invalid"));
            // After a bad style the item lists are not read; the error already keeps the whole
            // import from being applied.
            return;
        }
        mutations.push_back([s, style = *style] { s->applyMenuBarIconStyle(style); });
    }
    const QStringList kinds = stores.menuBarItemKinds();
    // Keeps the known names in their given order, duplicates included. An absent array stays
    // nullopt, while an array of nothing but unknown names becomes an empty list. With kinds a and
    // b, the input b, x, a gives b, a.
    auto known = [&kinds](const std::optional<QStringList>& texts) -> std::optional<QStringList> {
        if (!texts)
            return std::nullopt;
        QStringList kept;
        for (const QString& text : *texts)
            if (kinds.contains(text))
                kept.append(text);
        return kept;
    };
    const std::optional<QStringList> order = known(reader.stringArray(p("menu_bar", "item_order")));
    const std::optional<QStringList> hidden = known(reader.stringArray(p("menu_bar", "hidden_items")));
    // Both lists travel in one mutation, so the store receives them together and they count as one
    // applied change. A list missing from the file is passed on as nullopt.
    if (order || hidden)
        mutations.push_back([s, order, hidden] { s->applyMenuBarItems(order, hidden); });
}

} // namespace ZelkConfigurationImporter

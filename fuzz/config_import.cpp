// The importer of config.toml: preparing an import never changes a setting, and a text it
// accepts, applied and exported again, reads back to the same values in a fresh domain.
#include "FuzzCheck.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Configuration/ZelkConfigurationExporter.h"
#include "Services/Configuration/ZelkConfigurationImporter.h"
#include "support/FakeConfigurationStores.h"

namespace {

struct Domain {
    UserDefaults defaults;
    FakeConfigurationStores stores;
    explicit Domain(const QString& path) : defaults(path) {
        stores.defaults = &defaults;
        stores.hidden = {QStringLiteral("openHistory")};
    }
    QString exported() { return ZelkConfigurationExporter::exportTOML(defaults, stores); }
    // The two settings that live in other stores are written back where the exporter reads them.
    void keepStoreState() {
        if (stores.selectedLanguage != QStringLiteral("<unset>"))
            defaults.set(QStringLiteral("AppleLanguages"), QStringList{stores.selectedLanguage});
        if (stores.appearance)
            defaults.set(QStringLiteral("appearanceMode"), toRaw(*stores.appearance));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Domains in memory: a file written and synced per input would make the target crawl.
    Domain first{QString()};
    const QVariantMap before = first.defaults.storedValues();
    const QString exportedBefore = first.exported();
    const auto prepared = ZelkConfigurationImporter::prepareImport(text, first.defaults, first.stores);
    FUZZ_CHECK(first.defaults.storedValues() == before);
    FUZZ_CHECK(first.exported() == exportedBefore);
    FUZZ_CHECK(first.stores.calls.isEmpty());

    const auto applied = ZelkConfigurationImporter::importTOML(text, first.defaults, first.stores);
    const ZelkConfigurationImportResult dryRun{0, prepared.issues};
    FUZZ_CHECK(applied.hasErrors() == dryRun.hasErrors());
    if (applied.hasErrors()) {
        FUZZ_CHECK(first.defaults.storedValues() == before);
        return 0;
    }
    FUZZ_CHECK(applied.appliedChangeCount == static_cast<qint64>(prepared.mutations.size()));
    first.keepStoreState();
    const QString exported = first.exported();

    Domain second{QString()};
    const auto reread = ZelkConfigurationImporter::importTOML(exported, second.defaults, second.stores);
    // Every value an applied import stored is one the import accepts again.
    FUZZ_CHECK(!reread.hasErrors());
    second.keepStoreState();
    // A state the file cannot say (a cleared hot key still switched on, the open-editor hot key on
    // without keys) is said the one way the file can; from then on the text is a fixed point.
    const QString settled = second.exported();
    Domain third{QString()};
    FUZZ_CHECK(!ZelkConfigurationImporter::importTOML(settled, third.defaults, third.stores).hasErrors());
    third.keepStoreState();
    FUZZ_CHECK(third.exported() == settled);
    return 0;
}

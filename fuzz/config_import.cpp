// The importer of config.toml: preparing an import never changes a setting or a store, and a text it
// accepts, applied and exported again, reads back to the same values in a fresh domain.
#include "FuzzCheck.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Configuration/ZelkConfigurationExporter.h"
#include "Services/Configuration/ZelkConfigurationImporter.h"
#include "support/FakeConfigurationStores.h"

#include <QHash>
#include <unordered_set>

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

// What a fresh domain holds is the same for every input.
const Domain& fresh() {
    static const auto* domain = new Domain{QString()};
    return *domain;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Domains in memory: a file written and synced per input would make the target crawl.
    const Domain& pristine = fresh();
    Domain first{QString()};
    const auto prepared = ZelkConfigurationImporter::prepareImport(text, first.defaults, first.stores);
    FUZZ_CHECK(first.defaults.storedValues() == pristine.defaults.storedValues());
    // No store is written either (cheaper than an export, and stricter: it sees a write the file
    // cannot show).
    FUZZ_CHECK(first.stores.allWrites() == 0 && first.stores.calls.isEmpty());

    const auto applied = ZelkConfigurationImporter::applyPrepared(prepared, first.defaults, first.stores);
    if (applied.hasErrors()) {
        FUZZ_CHECK(applied.appliedChangeCount == 0);
        FUZZ_CHECK(first.defaults.storedValues() == pristine.defaults.storedValues());
        return 0;
    }
    FUZZ_CHECK(applied.appliedChangeCount == static_cast<qint64>(prepared.mutations.size()));
    first.keepStoreState();
    const QString exported = first.exported();
    // The round trip of an exported text gives the same outcome every time: many inputs end in the
    // same settings, and each text is tried once.
    // Only a hash of each is kept: a whole text apiece would hold hundreds of megabytes.
    static std::unordered_set<size_t> roundTripped;
    const size_t key = qHash(exported);
    if (roundTripped.contains(key))
        return 0;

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
    if (roundTripped.size() < 1000000)
        roundTripped.insert(key);
    return 0;
}

/*
 * Imports a configuration text in two phases. prepareImport parses it, lets each section check its
 * keys, and gathers issues along with a list of closures, changing no setting. applyPrepared runs
 * those closures in order, but only if no issue is an error, so a faulty file is not half applied.
 * The collect helpers at the end do the common work for single keys: read, check, then queue a
 * change or report an error.
 */
#include "ZelkConfigurationImporter.h"

#include "Platform/Foundation/UserDefaults.h"
#include "SimpleTOMLParser.h"
#include "SimpleTOMLWriter.h"
#include "ZelkConfigurationShortcutStores.h"
#include "ZelkConfigurationStores.h"

#include <cmath>

namespace ZelkConfigurationImporter {

namespace {

QString joined(const QStringList& path) {
    return path.join(u'.');
}

} // namespace

// A text that does not parse yields one error and no mutations. Otherwise every section is visited
// even after an error, so the user sees the problems of several tables at once. The defaults and
// stores passed here must still exist when the mutations run.
PreparedImport prepareImport(const QString& text, UserDefaults& defaults, ZelkConfigurationStores& stores,
                             bool isStandardDomain) {
    auto document = SimpleTOMLParser::parse(text);
    if (!document)
        return {{ZelkConfigurationIssue::make(ZelkConfigurationIssueSeverity::error,
                                              document.error().description())},
                {}};
    ZelkConfigurationReader reader(std::move(*document));
    ZelkConfigurationMutations mutations;
    validateSchema(reader);
    collectGeneral(reader, defaults, stores, isStandardDomain, mutations);
    collectMenuBar(reader, stores, mutations);
    collectCapture(reader, defaults, stores, mutations);
    collectRecording(reader, defaults, mutations);
    collectQuickAccess(reader, defaults, stores, mutations);
    collectHistory(reader, defaults, mutations);
    collectCloud(reader, defaults, mutations);
    collectAnnotate(reader, defaults, mutations);
    collectShortcuts(reader, defaults, stores, mutations);
    return {reader.issues(), std::move(mutations)};
}

ZelkConfigurationImportResult importTOML(const QString& text, UserDefaults& defaults,
                                         ZelkConfigurationStores& stores, bool isStandardDomain) {
    return applyPrepared(prepareImport(text, defaults, stores, isStandardDomain), defaults, stores,
                         isStandardDomain);
}

ZelkConfigurationImportResult applyPrepared(const PreparedImport& prepared, UserDefaults& defaults,
                                            ZelkConfigurationStores& stores, bool isStandardDomain) {
    ZelkConfigurationImportResult result{0, prepared.issues};
    if (result.hasErrors())
        return result;
    // The shortcut changes are bracketed as one batch, and registration is refreshed only after
    // the batch has ended.
    stores.shortcutStores().beginChanges();
    for (const ZelkConfigurationMutation& mutation : prepared.mutations)
        mutation();
    stores.shortcutStores().endChanges();
    stores.refreshShortcutRegistration();
    stores.reloadCloudState();
    // Custom models are reloaded only when the import went to the standard domain.
    if (isStandardDomain)
        stores.reloadCustomOCRModels();
    defaults.synchronize();
    // Counts the mutations that ran, not the values that differ: importing the same text twice
    // reports the same number both times.
    result.appliedChangeCount = static_cast<qint64>(prepared.mutations.size());
    return result;
}

// A missing version is accepted. The exporter writes its schemaVersion constant while this check
// compares with a literal 1, so the two must be changed together.
void validateSchema(ZelkConfigurationReader& reader) {
    const std::optional<qint64> version = reader.int_(QStringLiteral("schema_version"));
    if (version && *version != 1)
        reader.error(QStringLiteral("Unsupported schema_version %1. Zelk Rovozizoro currently supports "
                                    "schema_version 1.")
                         .arg(*version));
}

// Shows the pattern of these helpers: a key without a usable value queues nothing and leaves the
// setting alone. The value is copied into the closure, which runs after the reader is gone.
void collectBool(ZelkConfigurationReader& reader, const QStringList& path,
                 ZelkConfigurationMutations& mutations, std::function<void(bool)> apply) {
    if (const std::optional<bool> flag = reader.bool_(path))
        mutations.push_back([apply = std::move(apply), value = *flag] { apply(value); });
}

void collectString(ZelkConfigurationReader& reader, const QStringList& path,
                   ZelkConfigurationMutations& mutations, std::function<void(const QString&)> apply) {
    if (const std::optional<QString> text = reader.string(path))
        mutations.push_back([apply = std::move(apply), value = *text] { apply(value); });
}

// The comparison is exact, including case. The error names the full key and lists the allowed
// words.
void collectEnumString(ZelkConfigurationReader& reader, const QStringList& path, const QStringList& allowed,
                       ZelkConfigurationMutations& mutations, std::function<void(const QString&)> apply) {
    const std::optional<QString> text = reader.string(path);
    if (!text)
        return;
    if (!allowed.contains(*text)) {
        reader.error(joined(path) + QStringLiteral(" must be one of: ") + allowed.join(QStringLiteral(", ")));
        return;
    }
    mutations.push_back([apply = std::move(apply), value = *text] { apply(value); });
}

void collectInt(ZelkConfigurationReader& reader, const QStringList& path, qint64 lower, qint64 upper,
                ZelkConfigurationMutations& mutations, std::function<void(qint64)> apply) {
    const std::optional<qint64> number = reader.int_(path);
    if (!number)
        return;
    // Both bounds are inclusive. With 1 and 30, a value of 31 gives "diagnostics.retention_days
    // must be in 1...30" and is not clamped.
    if (*number < lower || *number > upper) {
        reader.error(joined(path) + QStringLiteral(" must be in %1...%2").arg(lower).arg(upper));
        return;
    }
    mutations.push_back([apply = std::move(apply), value = *number] { apply(value); });
}

void collectDouble(ZelkConfigurationReader& reader, const QStringList& path, double lower, double upper,
                   ZelkConfigurationMutations& mutations, std::function<void(double)> apply) {
    const std::optional<double> number = reader.double_(path);
    if (!number)
        return;
    // NaN needs its own test: it compares false with both bounds and would otherwise pass as being
    // in range.
    if (std::isnan(*number) || *number < lower || *number > upper) {
        reader.error(joined(path) + QStringLiteral(" must be in ") + SimpleTOMLWriter::formatDouble(lower) +
                     QStringLiteral("...") + SimpleTOMLWriter::formatDouble(upper));
        return;
    }
    mutations.push_back([apply = std::move(apply), value = *number] { apply(value); });
}

} // namespace ZelkConfigurationImporter

/*
 * Applies the text of a config file to the app's settings, but only when its SHA-256 signature
 * differs from the one stored last. The launch overloads check access and open it around
 * applyIfNeeded, which reads, compares, imports and then stores the signature through
 * markCurrentFileApplied. Each outcome comes back as a status with the file's URL, plus the import
 * result or the read error where there is one.
 */
#include "ZelkConfigurationAutoImporter.h"

#include "Platform/Foundation/UserDefaults.h"
#include "ZelkConfigurationService.h"

#include <QCryptographicHash>
#include <algorithm>

QString toRaw(ZelkConfigurationAutoImportStatus status) {
    switch (status) {
    case ZelkConfigurationAutoImportStatus::applied:
        return QStringLiteral("applied");
    case ZelkConfigurationAutoImportStatus::failed:
        return QStringLiteral("failed");
    case ZelkConfigurationAutoImportStatus::skippedMissingFile:
        return QStringLiteral("skippedMissingFile");
    case ZelkConfigurationAutoImportStatus::skippedPermissionRequired:
        return QStringLiteral("skippedPermissionRequired");
    case ZelkConfigurationAutoImportStatus::skippedUnchanged:
        return QStringLiteral("skippedUnchanged");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new status lacks a case.
    return {};
}

namespace {

qint64 countOf(const std::optional<ZelkConfigurationImportResult>& result,
               ZelkConfigurationIssueSeverity severity) {
    // Without an import there are no issues to count, so skipped files and failed reads report 0.
    if (!result)
        return 0;
    return std::ranges::count_if(result->issues,
                                 [severity](const auto& issue) { return issue.severity == severity; });
}

} // namespace

qint64 ZelkConfigurationAutoImportResult::warningCount() const {
    return countOf(importResult, ZelkConfigurationIssueSeverity::warning);
}

qint64 ZelkConfigurationAutoImportResult::errorCount() const {
    return countOf(importResult, ZelkConfigurationIssueSeverity::error);
}

namespace ZelkConfigurationAutoImporter {

QString contentSignature(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void markCurrentFileApplied(const QString& text, UserDefaults& defaults) {
    const QString signature = contentSignature(text);
    // A missing stored signature compares unequal to any text, so the first call always writes.
    if (defaults.optionalString(ZelkConfigurationService::lastAppliedSignatureKey) != signature)
        defaults.set(ZelkConfigurationService::lastAppliedSignatureKey, signature);
}

ZelkConfigurationAutoImportResult applyIfNeeded(const QUrl& url, ZelkConfigurationService& service) {
    using S = ZelkConfigurationAutoImportStatus;
    const auto text = service.readConfigFile(url);
    if (!text)
        return {S::failed, url, std::nullopt, text.error().localizedDescription()};
    // The read has two layers: the outer one fails on a read error, the inner one is empty when
    // there is no file.
    if (!*text)
        return {S::skippedMissingFile, url, std::nullopt, std::nullopt};
    if (service.lastAppliedSignature() == contentSignature(**text))
        return {S::skippedUnchanged, url, std::nullopt, std::nullopt};
    ZelkConfigurationImportResult result = service.importTOML(**text);
    // The signature stays unstored here, so the same text is tried again on the next call.
    // Warnings alone do not stop the import from counting as applied.
    if (result.hasErrors())
        return {S::failed, url, std::move(result), std::nullopt};
    markCurrentFileApplied(**text, service.defaults());
    return {S::applied, url, std::move(result), std::nullopt};
}

ZelkConfigurationAutoImportResult applyIfNeededOnLaunch(ZelkConfigurationService& service) {
    // Checked before access begins: without the user's grant the file is not read at all.
    if (service.needsUserSelectedConfigAccess())
        return {ZelkConfigurationAutoImportStatus::skippedPermissionRequired, service.resolvedConfigFileURL(),
                std::nullopt, std::nullopt};
    const ZelkConfigurationService::ScopedAccess access = service.beginAccessingConfigFile();
    ZelkConfigurationAutoImportResult result = applyIfNeeded(access.url, service);
    // The result is held by value, so access can end before it is returned.
    access.stop();
    return result;
}

ZelkConfigurationAutoImportResult applyIfNeededOnLaunch() {
    return applyIfNeededOnLaunch(ZelkConfigurationService::shared());
}

} // namespace ZelkConfigurationAutoImporter

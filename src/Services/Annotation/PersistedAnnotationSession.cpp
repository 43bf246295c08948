/*
 * Converts a whole editing session between its live form and the JSON manifest. Saving calls
 * from() with the path, signature and dates from the caller, then toJson(); restoring calls
 * fromJson() and then sessionData(), which takes the image bytes as arguments because the manifest
 * holds only file names. Damage is handled at different points: toJson() drops single annotations
 * with non-finite numbers, fromJson() rejects the whole manifest at the first bad field, and
 * sessionData() skips items whose type cannot be rebuilt.
 */
#include "Services/Annotation/PersistedAnnotationSession.h"

#include "Services/Diagnostics/DiagnosticLogger.h"

QString PersistedSessionEncodingError::description() const {
    return QStringLiteral("Not a finite number at ") + path;
}

// schemaVersion is not set here and so keeps its default, currentSchemaVersion. Both dates come
// from the caller, which lets a later save keep the first createdAt.
PersistedAnnotationSession PersistedAnnotationSession::from(const AnnotationSessionData& s,
                                                            const QString& path, const QString& pathHash,
                                                            const PersistedFileSignature& signature,
                                                            const QDateTime& createdAt,
                                                            const QDateTime& updatedAt) {
    PersistedAnnotationSession m;
    m.sourceFilePath = path;
    m.sourceFilePathHash = pathHash;
    m.sourceSignature = signature;
    // The names are fixed and nothing is written to disk here: original.bin is named in each new
    // manifest, cutout.png only when the session holds cutout bytes. That does not depend on
    // isCutoutApplied, so a cutout that is switched off keeps its file name.
    m.originalFileName = QStringLiteral("original.bin");
    if (s.cutoutImageData)
        m.cutoutFileName = QStringLiteral("cutout.png");
    // The asset's UUID text serves as both map key and file name stem, so two assets cannot share
    // a name. The QMap puts them in key order whatever order the hash yields.
    for (auto it = s.embeddedImageAssetsData.constBegin(); it != s.embeddedImageAssetsData.constEnd(); ++it) {
        const QString key = JsonCoding::uuidText(it.key());
        m.embeddedAssetFileNames.insert(key, key + QStringLiteral(".bin"));
    }
    m.annotations.reserve(s.annotations.size());
    for (const AnnotationItem& item : s.annotations)
        m.annotations.append(PersistedAnnotationItem::from(item));
    m.canvasEffects = PersistedCanvasEffects::from(s.canvasEffects);
    m.selectedCanvasPresetId = s.selectedCanvasPresetId;
    m.isSelectedCanvasPresetDirty = s.isSelectedCanvasPresetDirty;
    m.cropRect = s.cropRect;
    m.isCutoutApplied = s.isCutoutApplied;
    m.didCutoutAutoApplyCrop = s.didCutoutAutoApplyCrop;
    m.cutoutAutoAppliedCropRect = s.cutoutAutoAppliedCropRect;
    m.createdAt = createdAt;
    m.updatedAt = updatedAt;
    // Without combine data the field stays empty and toJson() leaves the key out.
    if (s.combineSession)
        m.combineSession = PersistedCombineSession::from(*s.combineSession);
    m.sourceLogicalSize = s.sourceLogicalSize;
    return m;
}

AnnotationSessionData
PersistedAnnotationSession::sessionData(const QByteArray& originalImageData,
                                        const std::optional<QByteArray>& cutoutImageData,
                                        const QHash<QUuid, QByteArray>& assets) const {
    // File names, source path, signature and dates are not carried over into the live session.
    AnnotationSessionData s;
    s.originalImageData = originalImageData;
    // The remaining annotations keep their order; dropping one shifts the ones after it.
    for (const PersistedAnnotationItem& stored : annotations)
        if (auto item = stored.annotationItem())
            s.annotations.append(std::move(*item));
    s.canvasEffects = canvasEffects.annotationCanvasEffects();
    s.selectedCanvasPresetId = selectedCanvasPresetId;
    s.isSelectedCanvasPresetDirty = isSelectedCanvasPresetDirty;
    s.cropRect = cropRect;
    s.isCutoutApplied = isCutoutApplied;
    // The cutout and the assets come from the arguments alone; the file names in the manifest are
    // not consulted here.
    s.cutoutImageData = cutoutImageData;
    s.didCutoutAutoApplyCrop = didCutoutAutoApplyCrop;
    s.cutoutAutoAppliedCropRect = cutoutAutoAppliedCropRect;
    s.embeddedImageAssetsData = assets;
    if (combineSession)
        s.combineSession = combineSession->toSnapshot();
    s.sourceLogicalSize = sourceLogicalSize;
    return s;
}

// The non-finite check runs twice: on each annotation by itself, then on the finished object.
// Checking items first is what allows one to be dropped; with the final check alone, it would fail
// the whole save.
std::expected<QJsonObject, PersistedSessionEncodingError> PersistedAnnotationSession::toJson() const {
    QJsonArray items;
    for (const PersistedAnnotationItem& item : annotations) {
        const QJsonObject json = item.toJson();
        // JSON has no NaN or infinity, so such a number could not be read back as it was.
        if (const auto path = JsonCoding::firstNonFiniteNumber(json)) {
            logWarning(DiagnosticLogCategory::annotate, QStringLiteral("Annotation left out of the session"),
                       LogContext{{QStringLiteral("id"), JsonCoding::uuidText(item.id)},
                                  {QStringLiteral("kind"), toRaw(item.type.kind)},
                                  {QStringLiteral("field"), *path}});
            // The method is const: the item stays in annotations and is missing only from the
            // JSON.
            continue;
        }
        items.append(json);
    }
    QJsonObject assets;
    for (auto it = embeddedAssetFileNames.constBegin(); it != embeddedAssetFileNames.constEnd(); ++it)
        assets.insert(it.key(), it.value());

    QJsonObject o{{QStringLiteral("schemaVersion"), schemaVersion},
                  {QStringLiteral("sourceFilePath"), sourceFilePath},
                  {QStringLiteral("sourceFilePathHash"), sourceFilePathHash},
                  {QStringLiteral("sourceSignature"), sourceSignature.toJson()},
                  {QStringLiteral("originalFileName"), originalFileName},
                  {QStringLiteral("embeddedAssetFileNames"), assets},
                  {QStringLiteral("annotations"), items},
                  {QStringLiteral("canvasEffects"), canvasEffects.toJson()},
                  {QStringLiteral("isSelectedCanvasPresetDirty"), isSelectedCanvasPresetDirty},
                  {QStringLiteral("isCutoutApplied"), isCutoutApplied},
                  {QStringLiteral("didCutoutAutoApplyCrop"), didCutoutAutoApplyCrop},
                  {QStringLiteral("createdAt"), JsonCoding::isoDateText(createdAt)},
                  {QStringLiteral("updatedAt"), JsonCoding::isoDateText(updatedAt)}};
    // Absent optionals get no key at all, which matches the optional readers in fromJson().
    if (cutoutFileName)
        o.insert(QStringLiteral("cutoutFileName"), *cutoutFileName);
    if (selectedCanvasPresetId)
        o.insert(QStringLiteral("selectedCanvasPresetId"), JsonCoding::uuidText(*selectedCanvasPresetId));
    if (cropRect)
        o.insert(QStringLiteral("cropRect"), JsonCoding::toJson(*cropRect));
    if (cutoutAutoAppliedCropRect)
        o.insert(QStringLiteral("cutoutAutoAppliedCropRect"), JsonCoding::toJson(*cutoutAutoAppliedCropRect));
    if (combineSession)
        o.insert(QStringLiteral("combineSession"), combineSession->toJson());
    if (sourceLogicalSize)
        o.insert(QStringLiteral("sourceLogicalSize"), JsonCoding::toJson(*sourceLogicalSize));

    // The annotations have already been sifted, so a path found here lies in another part, such as
    // cropRect or canvasEffects.
    if (const auto path = JsonCoding::firstNonFiniteNumber(o)) {
        logErrorMessage(DiagnosticLogCategory::annotate, QStringLiteral("Annotation session encoding failed"),
                        LogContext{{QStringLiteral("field"), *path}});
        return std::unexpected(PersistedSessionEncodingError{*path});
    }
    return o;
}

// Decoding is all or nothing: a failed step returns at once with the path of the bad field, and
// the half-filled m is dropped with it. Keys are checked in the order below, so only the first
// problem is reported.
JsonDecoded<PersistedAnnotationSession> PersistedAnnotationSession::fromJson(const QJsonObject& o) {
    using namespace JsonCoding;
    PersistedAnnotationSession m;
    // The version is kept as read, and a later toJson() writes that same number.
    ZR_JSON_TRY(version, integer(o, QStringLiteral("schemaVersion")));
    ZR_JSON_TRY(path, string(o, QStringLiteral("sourceFilePath")));
    ZR_JSON_TRY(pathHash, string(o, QStringLiteral("sourceFilePathHash")));
    ZR_JSON_TRY(signatureObject, object(o, QStringLiteral("sourceSignature")));
    const auto signature = PersistedFileSignature::fromJson(signatureObject);
    if (!signature)
        return std::unexpected(within(QStringLiteral("sourceSignature."), signature.error()));
    ZR_JSON_TRY(original, string(o, QStringLiteral("originalFileName")));
    ZR_JSON_TRY(cutout, optionalString(o, QStringLiteral("cutoutFileName")));
    ZR_JSON_TRY(assets, object(o, QStringLiteral("embeddedAssetFileNames")));
    // Only the values are checked; the keys stay plain texts and are not parsed as UUIDs here.
    for (auto it = assets.constBegin(); it != assets.constEnd(); ++it) {
        if (!it.value().isString())
            return std::unexpected(wrongType(QStringLiteral("embeddedAssetFileNames.") + it.key(), "a text"));
        m.embeddedAssetFileNames.insert(it.key(), it.value().toString());
    }
    ZR_JSON_TRY(items, array(o, QStringLiteral("annotations")));
    for (qsizetype i = 0; i < items.size(); ++i) {
        // The prefixes add up: an unknown kind in the third annotation is reported at
        // annotations[2].type.kind.
        const QString prefix = QStringLiteral("annotations[") + QString::number(i) + QStringLiteral("].");
        if (!items[i].isObject())
            return std::unexpected(JsonDecodingError{prefix, QStringLiteral("expected an object")});
        auto item = PersistedAnnotationItem::fromJson(items[i].toObject());
        if (!item)
            return std::unexpected(within(prefix, item.error()));
        m.annotations.append(std::move(*item));
    }
    ZR_JSON_TRY(effectsObject, object(o, QStringLiteral("canvasEffects")));
    auto effects = PersistedCanvasEffects::fromJson(effectsObject);
    if (!effects)
        return std::unexpected(within(QStringLiteral("canvasEffects."), effects.error()));
    ZR_JSON_TRY(presetId, optionalUuid(o, QStringLiteral("selectedCanvasPresetId")));
    ZR_JSON_TRY(presetDirty, boolean(o, QStringLiteral("isSelectedCanvasPresetDirty")));
    ZR_JSON_TRY(crop, optionalRect(o, QStringLiteral("cropRect")));
    ZR_JSON_TRY(cutoutApplied, boolean(o, QStringLiteral("isCutoutApplied")));
    ZR_JSON_TRY(autoCrop, boolean(o, QStringLiteral("didCutoutAutoApplyCrop")));
    ZR_JSON_TRY(autoCropRect, optionalRect(o, QStringLiteral("cutoutAutoAppliedCropRect")));
    ZR_JSON_TRY(created, isoDate(o, QStringLiteral("createdAt")));
    ZR_JSON_TRY(updated, isoDate(o, QStringLiteral("updatedAt")));
    // A missing combineSession is fine and leaves the field empty, but one that is present and
    // malformed fails the whole manifest.
    ZR_JSON_TRY(combineObject, optionalObject(o, QStringLiteral("combineSession")));
    if (combineObject) {
        auto combine = PersistedCombineSession::fromJson(*combineObject);
        if (!combine)
            return std::unexpected(within(QStringLiteral("combineSession."), combine.error()));
        m.combineSession = std::move(*combine);
    }
    ZR_JSON_TRY(logicalSize, optionalSize(o, QStringLiteral("sourceLogicalSize")));

    // The plain fields are copied over last; annotations, asset names and the combine session were
    // already put into m above.
    m.schemaVersion = version;
    m.sourceFilePath = path;
    m.sourceFilePathHash = pathHash;
    m.sourceSignature = *signature;
    m.originalFileName = original;
    m.cutoutFileName = cutout;
    m.canvasEffects = std::move(*effects);
    m.selectedCanvasPresetId = presetId;
    m.isSelectedCanvasPresetDirty = presetDirty;
    m.cropRect = crop;
    m.isCutoutApplied = cutoutApplied;
    m.didCutoutAutoApplyCrop = autoCrop;
    m.cutoutAutoAppliedCropRect = autoCropRect;
    m.createdAt = created;
    m.updatedAt = updated;
    m.sourceLogicalSize = logicalSize;
    return m;
}

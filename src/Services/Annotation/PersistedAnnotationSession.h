#pragma once

#include "Services/Annotation/AnnotationSessionData.h"
#include "Services/Annotation/PersistedAnnotationItem.h"
#include "Services/Annotation/PersistedCanvasEffects.h"
#include "Services/Annotation/PersistedCombineSession.h"
#include "Services/Annotation/PersistedFileSignature.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

// Why a manifest could not be written.
struct PersistedSessionEncodingError {
    // The key path of the number that is not finite.
    QString path;
    QString description() const;
};

// The manifest ("manifest.json") of an image's session folder: the whole editable session but
// the image bytes, which the store writes to the files it names.
struct PersistedAnnotationSession {
    static constexpr qint64 currentSchemaVersion = 1;

    qint64 schemaVersion = currentSchemaVersion;
    QString sourceFilePath;
    QString sourceFilePathHash;
    PersistedFileSignature sourceSignature;
    QString originalFileName;
    std::optional<QString> cutoutFileName;
    QMap<QString, QString> embeddedAssetFileNames;
    QList<PersistedAnnotationItem> annotations;
    PersistedCanvasEffects canvasEffects;
    std::optional<QUuid> selectedCanvasPresetId;
    bool isSelectedCanvasPresetDirty = false;
    std::optional<QRectF> cropRect;
    bool isCutoutApplied = false;
    bool didCutoutAutoApplyCrop = false;
    std::optional<QRectF> cutoutAutoAppliedCropRect;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<PersistedCombineSession> combineSession;
    std::optional<QSizeF> sourceLogicalSize;

    static PersistedAnnotationSession from(const AnnotationSessionData& session,
                                           const QString& sourceFilePath, const QString& sourceFilePathHash,
                                           const PersistedFileSignature& sourceSignature,
                                           const QDateTime& createdAt, const QDateTime& updatedAt);
    // The live session with the bytes the store read; items whose type cannot be rebuilt are
    // left out, everything else is restored.
    AnnotationSessionData sessionData(const QByteArray& originalImageData,
                                      const std::optional<QByteArray>& cutoutImageData,
                                      const QHash<QUuid, QByteArray>& embeddedImageAssetsData) const;

    // An annotation holding a number that is not finite is left out of the manifest with a
    // warning, so that one broken item cannot stop the session from being saved; such a number
    // anywhere else fails the encoding with an error log line.
    std::expected<QJsonObject, PersistedSessionEncodingError> toJson() const;
    // Fails as a whole on a missing required key, a wrong JSON type, an unknown kind or look,
    // a bad UUID, date, point, size or rectangle.
    static JsonDecoded<PersistedAnnotationSession> fromJson(const QJsonObject& object);
};

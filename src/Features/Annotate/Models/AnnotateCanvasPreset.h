#pragma once

#include "Features/Annotate/Models/AnnotateCanvasPresetPayload.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

// A named, saved set of canvas effects. Its dates are stored as seconds since 2001-01-01 UTC.
struct AnnotateCanvasPreset {
    QUuid id;
    QString name;
    AnnotateCanvasPresetPayload payload;
    QDateTime createdAt;
    QDateTime updatedAt;

    bool operator==(const AnnotateCanvasPreset&) const = default;

    QJsonObject toJson() const;
    static JsonDecoded<AnnotateCanvasPreset> fromJson(const QJsonObject& object);

    // The stored list: one bad preset makes the whole list unreadable.
    static QJsonArray listToJson(const QList<AnnotateCanvasPreset>& presets);
    static JsonDecoded<QList<AnnotateCanvasPreset>> listFromJson(const QJsonArray& array);
};

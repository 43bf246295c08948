#pragma once

#include "Shared/Models/JsonCoding.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

// A named set of mockup values. The eight built-in presets get a random id on first use, so an
// id means something only within the run that made it.
struct MockupPreset {
    QUuid id;
    QString name;
    double rotationX = 0;
    double rotationY = 0;
    double rotationZ = 0;
    double perspective = 0;
    double padding = 0;

    bool operator==(const MockupPreset&) const = default;

    static const MockupPreset& flat();
    static const MockupPreset& leftTilt();
    static const MockupPreset& rightTilt();
    static const MockupPreset& topView();
    static const MockupPreset& isometricLeft();
    static const MockupPreset& isometricRight();
    static const MockupPreset& heroShot();
    static const MockupPreset& dramatic();

    QJsonObject toJson() const;
    static JsonDecoded<MockupPreset> fromJson(const QJsonObject& object);
};

size_t qHash(const MockupPreset& preset, size_t seed = 0);

// The built-in presets in the order the editor offers them.
namespace DefaultPresets {
const QList<MockupPreset>& all();
}

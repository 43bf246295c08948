/*
 * Builds the built-in mockup presets on demand and converts presets to and from JSON. Each
 * accessor returns a reference to its own function-local static, and DefaultPresets::all copies
 * those into one ordered list on its first call. toJson and fromJson use the same member names, so
 * the two must change together.
 */
#include "Features/Annotate/Models/MockupPreset.h"

namespace {

// Fixed identifiers, so that a selection stored with a session still names its preset after a
// restart.
MockupPreset make(const char* id, const char* name, double x, double y, double z, double perspective,
                  double padding) {
    // The braces fill the struct in declaration order. Reordering its double fields would still
    // compile here and silently mix up angles, perspective and padding.
    return {QUuid(QString::fromLatin1(id)), QString::fromLatin1(name), x, y, z, perspective, padding};
}

} // namespace

const MockupPreset& MockupPreset::flat() {
    // Initialised on the first call, once even when several threads arrive together, so the
    // returned reference refers to the same object on later calls.
    static const MockupPreset preset = make("6d6f636b-7570-4000-8000-000000000001", "Flat", 0, 0, 0, 0.5, 40);
    return preset;
}
const MockupPreset& MockupPreset::leftTilt() {
    static const MockupPreset preset =
        make("6d6f636b-7570-4000-8000-000000000002", "Left Tilt", 0, -15, 0, 0.5, 60);
    return preset;
}
const MockupPreset& MockupPreset::rightTilt() {
    static const MockupPreset preset =
        make("6d6f636b-7570-4000-8000-000000000003", "Right Tilt", 0, 15, 0, 0.5, 60);
    return preset;
}
const MockupPreset& MockupPreset::topView() {
    static const MockupPreset preset =
        make("6d6f636b-7570-4000-8000-000000000004", "Top View", 15, 0, 0, 0.4, 60);
    return preset;
}
const MockupPreset& MockupPreset::isometricLeft() {
    static const MockupPreset preset =
        make("6d6f636b-7570-4000-8000-000000000005", "Isometric Left", 12, -20, 0, 0.3, 80);
    return preset;
}
const MockupPreset& MockupPreset::isometricRight() {
    static const MockupPreset preset =
        make("6d6f636b-7570-4000-8000-000000000006", "Isometric Right", 12, 20, 0, 0.3, 80);
    return preset;
}
const MockupPreset& MockupPreset::heroShot() {
    static const MockupPreset preset =
        make("6d6f636b-7570-4000-8000-000000000007", "Hero Shot", 8, -25, 2, 0.25, 100);
    return preset;
}
const MockupPreset& MockupPreset::dramatic() {
    static const MockupPreset preset =
        make("6d6f636b-7570-4000-8000-000000000008", "Dramatic", 20, -30, 5, 0.2, 120);
    return preset;
}

QJsonObject MockupPreset::toJson() const {
    return {{QStringLiteral("id"), JsonCoding::uuidText(id)},
            {QStringLiteral("name"), name},
            {QStringLiteral("rotationX"), rotationX},
            {QStringLiteral("rotationY"), rotationY},
            {QStringLiteral("rotationZ"), rotationZ},
            {QStringLiteral("perspective"), perspective},
            {QStringLiteral("padding"), padding}};
}

// Reads the rotations under their full member names into the short locals x, y and z. The closing
// braces depend on the struct's field order, just as make does.
JsonDecoded<MockupPreset> MockupPreset::fromJson(const QJsonObject& o) {
    using namespace JsonCoding;
    ZR_JSON_TRY(id, uuid(o, QStringLiteral("id")));
    ZR_JSON_TRY(name, string(o, QStringLiteral("name")));
    ZR_JSON_TRY(x, number(o, QStringLiteral("rotationX")));
    ZR_JSON_TRY(y, number(o, QStringLiteral("rotationY")));
    ZR_JSON_TRY(z, number(o, QStringLiteral("rotationZ")));
    ZR_JSON_TRY(perspective, number(o, QStringLiteral("perspective")));
    ZR_JSON_TRY(padding, number(o, QStringLiteral("padding")));
    return MockupPreset{id, name, x, y, z, perspective, padding};
}

// Hashes the same seven fields that the defaulted equality compares, so equal presets get equal
// hashes. A field added to the struct should be added here to take part.
size_t qHash(const MockupPreset& p, size_t seed) {
    return qHashMulti(seed, p.id, p.name, p.rotationX, p.rotationY, p.rotationZ, p.perspective, p.padding);
}

namespace DefaultPresets {

const QList<MockupPreset>& all() {
    // Holds copies, so an entry equals its accessor's preset by value but has another address.
    static const QList<MockupPreset> presets{
        MockupPreset::flat(),     MockupPreset::leftTilt(),      MockupPreset::rightTilt(),
        MockupPreset::topView(),  MockupPreset::isometricLeft(), MockupPreset::isometricRight(),
        MockupPreset::heroShot(), MockupPreset::dramatic(),
    };
    return presets;
}

} // namespace DefaultPresets

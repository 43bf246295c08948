/*
 * Turns the record of one recording into JSON and back, and lifts older records to the current
 * form. decode refuses the whole record at the first bad required value and otherwise keeps
 * version, coordinate space and positions as stored. Code that needs top-left positions therefore
 * calls canonicalizedForCurrentVersion on the result. The strings of the rawValue functions are
 * part of the file format: decode accepts no others, so changing one makes existing files
 * unreadable.
 */
#include "RecordingMetadata.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace RecordingAudioSourceTrackRoles {

QString rawValue(RecordingAudioSourceTrackRole role) {
    return role == RecordingAudioSourceTrackRole::systemAudio ? QStringLiteral("systemAudio")
                                                              : QStringLiteral("microphone");
}

std::optional<RecordingAudioSourceTrackRole> fromRawValue(const QString& raw) {
    if (raw == QLatin1String("systemAudio"))
        return RecordingAudioSourceTrackRole::systemAudio;
    if (raw == QLatin1String("microphone"))
        return RecordingAudioSourceTrackRole::microphone;
    return std::nullopt;
}

// System audio comes first whenever both are captured. With neither the list is empty, and encoded
// leaves its key out.
std::vector<RecordingAudioSourceTrackRole> roles(bool capturesSystemAudio, bool capturesMicrophone) {
    std::vector<RecordingAudioSourceTrackRole> out;
    if (capturesSystemAudio)
        out.push_back(RecordingAudioSourceTrackRole::systemAudio);
    if (capturesMicrophone)
        out.push_back(RecordingAudioSourceTrackRole::microphone);
    return out;
}

} // namespace RecordingAudioSourceTrackRoles

// Whatever is not top-left is written as bottom-left, so a third space would need a case of its
// own here and in decode.
QString rawValue(RecordingCoordinateSpace space) {
    return space == RecordingCoordinateSpace::topLeftNormalized ? QStringLiteral("topLeftNormalized")
                                                                : QStringLiteral("bottomLeftNormalized");
}

namespace {

// Every integer of the format is an Int32; a larger number is refused, not cast (undefined) or
// read as 0.
bool isInteger(const QJsonValue& v) {
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // Both limits are exact as doubles. 60.0 passes, while 2.5 fails the trunc test, 2147483648
    // fails the range and NaN fails every comparison.
    return d >= -2147483648.0 && d <= 2147483647.0 && d == std::trunc(d);
}

// Keeps infinities and NaN out of sizes, times and positions, where later arithmetic would spread
// them.
bool isFiniteNumber(const QJsonValue& v) {
    return v.isDouble() && std::isfinite(v.toDouble());
}

} // namespace

QByteArray RecordingMetadata::encoded() const {
    QJsonObject root;
    // Written as the record holds it, not raised to the current version: a record decoded as
    // version 1 is encoded as version 1 again, together with its own coordinate space.
    root.insert(QStringLiteral("version"), version);
    root.insert(QStringLiteral("coordinateSpace"), rawValue(coordinateSpace));
    root.insert(QStringLiteral("captureSize"), QJsonArray{captureSize.width(), captureSize.height()});
    root.insert(QStringLiteral("samplesPerSecond"), samplesPerSecond);
    QJsonArray samples;
    for (const RecordedMouseSample& s : mouseSamples)
        samples.append(QJsonObject{{QStringLiteral("time"), s.time},
                                   {QStringLiteral("normalizedX"), s.normalizedX},
                                   {QStringLiteral("normalizedY"), s.normalizedY},
                                   {QStringLiteral("isInsideCapture"), s.isInsideCapture}});
    // Written even when empty, because decode requires the array.
    root.insert(QStringLiteral("mouseSamples"), samples);
    // 0 means unknown and is left out; decode then leaves the field at 0, so the round trip keeps
    // its meaning.
    if (framesPerSecond > 0)
        root.insert(QStringLiteral("framesPerSecond"), framesPerSecond);
    // Percent-encoded, so a space in a file name is stored as %20 and passes the strict parsing in
    // decode.
    if (audioSourceURL)
        root.insert(QStringLiteral("audioSourceURL"), QString::fromUtf8(audioSourceURL->toEncoded()));
    if (!audioSourceTrackRoles.empty()) {
        QJsonArray roles;
        for (RecordingAudioSourceTrackRole r : audioSourceTrackRoles)
            roles.append(RecordingAudioSourceTrackRoles::rawValue(r));
        root.insert(QStringLiteral("audioSourceTrackRoles"), roles);
    }
    if (!audioSourceTracks.empty()) {
        QJsonArray tracks;
        for (const RecordingAudioSourceTrack& t : audioSourceTracks)
            tracks.append(
                QJsonObject{{QStringLiteral("trackID"), t.trackID},
                            {QStringLiteral("role"), RecordingAudioSourceTrackRoles::rawValue(t.role)}});
        root.insert(QStringLiteral("audioSourceTracks"), tracks);
    }
    // QJsonObject keeps its keys sorted.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::expected<RecordingMetadata, QString> RecordingMetadata::decode(const QByteArray& json) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(QStringLiteral("Not a JSON object: %1").arg(parseError.errorString()));
    const QJsonObject root = document.object();
    auto fail = [](const char* key) {
        return std::unexpected(QStringLiteral("Missing or invalid \"%1\"").arg(QLatin1String(key)));
    };
    RecordingMetadata m;
    // Read before the coordinate space, whose default depends on it. A record without a version
    // counts as version 1.
    const QJsonValue version = root.value(QStringLiteral("version"));
    if (version.isUndefined())
        m.version = 1;
    else if (isInteger(version))
        m.version = version.toInt();
    else
        return fail("version");
    const QJsonValue space = root.value(QStringLiteral("coordinateSpace"));
    // With neither version nor space, the record is version 1 and bottom-left; a version 4 record
    // without a space is top-left. A space that is not a string reads as an empty text below,
    // matches neither name and is refused.
    if (space.isUndefined())
        m.coordinateSpace = m.version <= 1 ? RecordingCoordinateSpace::bottomLeftNormalized
                                           : RecordingCoordinateSpace::topLeftNormalized;
    else if (space.toString() == QLatin1String("bottomLeftNormalized"))
        m.coordinateSpace = RecordingCoordinateSpace::bottomLeftNormalized;
    else if (space.toString() == QLatin1String("topLeftNormalized"))
        m.coordinateSpace = RecordingCoordinateSpace::topLeftNormalized;
    else
        return fail("coordinateSpace");
    // Width, then height. toArray gives an empty array for any other type, so indexing happens
    // only after the size test has passed.
    const QJsonArray size = root.value(QStringLiteral("captureSize")).toArray();
    if (!root.value(QStringLiteral("captureSize")).isArray() || size.size() != 2 ||
        !isFiniteNumber(size[0]) || !isFiniteNumber(size[1]))
        return fail("captureSize");
    m.captureSize = QSizeF(size[0].toDouble(), size[1].toDouble());
    const QJsonValue rate = root.value(QStringLiteral("samplesPerSecond"));
    // No default here: an absent key is undefined, which is no integer either.
    if (!isInteger(rate))
        return fail("samplesPerSecond");
    m.samplesPerSecond = rate.toInt();
    const QJsonValue samples = root.value(QStringLiteral("mouseSamples"));
    if (!samples.isArray())
        return fail("mouseSamples");
    const QJsonArray sampleValues = samples.toArray();
    for (const auto& v : sampleValues) {
        // A value that is not an object gives an empty one, whose lookups are all undefined; the
        // test below then refuses it. One bad sample refuses the whole record.
        const QJsonObject o = v.toObject();
        const QJsonValue t = o.value(QStringLiteral("time")), x = o.value(QStringLiteral("normalizedX")),
                         y = o.value(QStringLiteral("normalizedY")),
                         inside = o.value(QStringLiteral("isInsideCapture"));
        if (!v.isObject() || !isFiniteNumber(t) || !isFiniteNumber(x) || !isFiniteNumber(y) ||
            !inside.isBool())
            return fail("mouseSamples");
        // Positions outside 0...1 are kept here, since a cursor may leave the captured area.
        m.mouseSamples.push_back({t.toDouble(), x.toDouble(), y.toDouble(), inside.toBool()});
    }
    // Optional and only advisory: a rate that is not a plausible whole number is left unknown.
    if (const QJsonValue fps = root.value(QStringLiteral("framesPerSecond"));
        isInteger(fps) && fps.toInt() > 0 && fps.toInt() <= 240)
        m.framesPerSecond = fps.toInt();
    const QJsonValue url = root.value(QStringLiteral("audioSourceURL"));
    if (!url.isUndefined()) {
        // A value that is not a string becomes an empty URL here and is refused below, as is an
        // empty string.
        const QUrl parsed(url.toString(), QUrl::StrictMode);
        if (!url.isString() || !parsed.isValid() || parsed.isEmpty())
            return fail("audioSourceURL");
        m.audioSourceURL = parsed;
    }
    const QJsonValue roles = root.value(QStringLiteral("audioSourceTrackRoles"));
    // An absent list and an empty one both end as an empty vector; only a present value of the
    // wrong type is an error.
    if (!roles.isUndefined()) {
        if (!roles.isArray())
            return fail("audioSourceTrackRoles");
        const QJsonArray roleValues = roles.toArray();
        for (const auto& v : roleValues) {
            const auto role = RecordingAudioSourceTrackRoles::fromRawValue(v.toString());
            if (!v.isString() || !role)
                return fail("audioSourceTrackRoles");
            m.audioSourceTrackRoles.push_back(*role);
        }
    }
    const QJsonValue tracks = root.value(QStringLiteral("audioSourceTracks"));
    if (!tracks.isUndefined()) {
        if (!tracks.isArray())
            return fail("audioSourceTracks");
        const QJsonArray trackValues = tracks.toArray();
        for (const auto& v : trackValues) {
            const QJsonObject o = v.toObject();
            // A missing role or one that is not a string reads as an empty text, which no role
            // has, so the entry is refused.
            const auto role =
                RecordingAudioSourceTrackRoles::fromRawValue(o.value(QStringLiteral("role")).toString());
            if (!v.isObject() || !isInteger(o.value(QStringLiteral("trackID"))) || !role)
                return fail("audioSourceTracks");
            m.audioSourceTracks.push_back({o.value(QStringLiteral("trackID")).toInt(), *role});
        }
    }
    return m;
}

RecordingMetadata RecordingMetadata::canonicalizedForCurrentVersion() const {
    RecordingMetadata m = *this;
    // Tests the original and changes the copy. A y of 0.25 becomes 0.75, and -0.1 becomes 1.1 and
    // is clamped to 1. Samples already top-left pass through unclamped.
    if (coordinateSpace != RecordingCoordinateSpace::topLeftNormalized)
        for (RecordedMouseSample& s : m.mouseSamples)
            s.normalizedY = std::clamp(1.0 - s.normalizedY, 0.0, 1.0);
    m.version = currentVersion;
    // Must change together with the mirrored samples: it makes a second call leave them alone,
    // where a stale space would mirror them back.
    m.coordinateSpace = RecordingCoordinateSpace::topLeftNormalized;
    return m;
}

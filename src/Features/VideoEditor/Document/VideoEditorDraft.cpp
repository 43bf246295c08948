/*
 * Carries an unsaved edit from the editor state to JSON and back. `of` copies the state together
 * with the file's size and modification time, `toJson` and `fromJson` translate it, `matchesFile`
 * compares the file on disk with the stored facts, and `applyTo` replays the edit through the
 * state's setters. A GIF takes a shorter path in both directions, as its output size is all that
 * is copied. Reading is strict about the schema, path, file facts, trims and segments, and one bad
 * part refuses the whole draft.
 */
#include "VideoEditorDraft.h"

#include "Services/Annotation/CodableBackgroundStyle.h"
#include "VideoEditorState.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>

#include <cmath>

namespace {

// The two facts that stand for the file's content without reading it. A folder or a missing path
// gives none; a symbolic link is followed to its target.
std::optional<std::pair<qint64, qint64>> fileFacts(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    return std::pair{info.size(), info.lastModified().toMSecsSinceEpoch()};
}

QJsonObject timeJson(MediaTime t) {
    return {{QStringLiteral("value"), qint64(t.value())}, {QStringLiteral("timescale"), t.timescale()}};
}

// None unless the value is a number and the timescale lies in 1 to INT32_MAX. A missing,
// fractional or textual timescale reads as 0 and is refused by the same test, and the upper bound
// keeps the cast to `int32_t` from changing the number.
std::optional<MediaTime> timeFrom(const QJsonValue& v) {
    const QJsonObject o = v.toObject();
    const qint64 timescale = o.value(QStringLiteral("timescale")).toInteger(0);
    if (!o.value(QStringLiteral("value")).isDouble() || timescale <= 0 || timescale > INT32_MAX)
        return std::nullopt;
    return MediaTime(o.value(QStringLiteral("value")).toInteger(), int32_t(timescale));
}

// A GIF's output size, the whole of what its draft keeps.
void copyOutputSize(const ExportSettings& from, ExportSettings& to) {
    to.dimensionPreset = from.dimensionPreset;
    to.customWidth = from.customWidth;
    to.customHeight = from.customHeight;
    to.aspectRatioLocked = from.aspectRatioLocked;
}

} // namespace

std::optional<VideoEditorDraft> VideoEditorDraft::of(const VideoEditorState& state) {
    const QString path = state.sourceURL().toLocalFile();
    const auto facts = fileFacts(path);
    if (!facts)
        return std::nullopt;
    VideoEditorDraft d;
    // Made absolute because `fromJson` refuses a relative path, which would also depend on the
    // working directory of the process that reads it.
    d.sourcePath = QFileInfo(path).absoluteFilePath();
    d.fileSize = facts->first;
    d.modifiedAtMilliseconds = facts->second;
    if (state.isGIF()) {
        // Its output size is what a GIF's unsaved change is made of.
        d.isGIF = true;
        copyOutputSize(state.exportSettings(), d.edit.exportSettings);
        return d;
    }
    // Filled by position, so the order here must follow the fields of `VideoEditorSnapshot`. The
    // last, empty braces leave the export settings at their defaults.
    d.edit = {state.trimStart(),
              state.trimEnd(),
              state.isMuted(),
              state.zoomSegments(),
              state.speedSegments(),
              state.backgroundStyle(),
              state.backgroundPadding(),
              state.backgroundShadowIntensity(),
              state.backgroundCornerRadius(),
              {}};
    return d;
}

// Both facts must be equal to the millisecond and the byte. A file that is gone has no facts and
// does not match.
bool VideoEditorDraft::matchesFile() const {
    const auto facts = fileFacts(sourcePath);
    return facts && facts->first == fileSize && facts->second == modifiedAtMilliseconds;
}

void VideoEditorDraft::applyTo(VideoEditorState& state) const {
    if (isGIF) {
        // Starts from the state's own settings, so the export choices a draft does not carry keep
        // their present values.
        ExportSettings settings = state.exportSettings();
        copyOutputSize(edit.exportSettings, settings);
        state.updateExportSettings(settings);
        return;
    }
    // Everything up to `endUndoGroup` becomes one undo step; a return added in between would leave
    // the group open.
    state.beginUndoGroup();
    // The end first: a start past the current end would be held back by it.
    state.setTrimEnd(edit.trimEnd, true);
    state.setTrimStart(edit.trimStart, true);
    // The end is set again for a draft that lies wholly before the current start. With a current
    // trim of 10 to 20 s and a draft of 2 to 5 s, the old start can hold the first end back; once
    // the start is at 2, the end can reach 5.
    state.setTrimEnd(edit.trimEnd, true);
    // All at once: a thousand zooms are one change of the document, not a thousand.
    state.addSegments(edit.zoomSegments, edit.speedSegments);
    if (edit.isMuted != state.isMuted())
        state.setMuted(edit.isMuted);
    state.setBackground(edit.backgroundStyle, edit.backgroundPadding);
    state.setBackgroundShadowIntensity(edit.backgroundShadowIntensity);
    state.setBackgroundCornerRadius(edit.backgroundCornerRadius);
    state.endUndoGroup();
}

QJsonObject VideoEditorDraft::toJson() const {
    QJsonArray zooms, speeds;
    for (const ZoomSegment& z : edit.zoomSegments)
        zooms.append(z.toJson());
    for (const SpeedSegment& s : edit.speedSegments)
        speeds.append(s.toJson());
    // The version here and the one `fromJson` accepts must change together, or drafts just written
    // would be refused on reading.
    QJsonObject o{{QStringLiteral("schemaVersion"), 1},
                  {QStringLiteral("sourcePath"), sourcePath},
                  {QStringLiteral("fileSize"), fileSize},
                  {QStringLiteral("modifiedAtMilliseconds"), modifiedAtMilliseconds},
                  {QStringLiteral("trimStart"), timeJson(edit.trimStart)},
                  {QStringLiteral("trimEnd"), timeJson(edit.trimEnd)},
                  {QStringLiteral("isMuted"), edit.isMuted},
                  {QStringLiteral("zoomSegments"), zooms},
                  {QStringLiteral("speedSegments"), speeds},
                  {QStringLiteral("backgroundPadding"), edit.backgroundPadding},
                  {QStringLiteral("backgroundShadowIntensity"), edit.backgroundShadowIntensity},
                  {QStringLiteral("backgroundCornerRadius"), edit.backgroundCornerRadius}};
    // A style with no codable form is left out instead of failing the draft; on reading, a missing
    // key leaves the default style.
    if (const auto background = CodableBackgroundStyle::from(edit.backgroundStyle))
        o.insert(QStringLiteral("backgroundStyle"), background->toJson());
    // The presence of this key is what marks a GIF: `isGIF` is not written by itself, and
    // `fromJson` sets it on finding the key.
    if (isGIF)
        o.insert(QStringLiteral("gifOutput"),
                 QJsonObject{{QStringLiteral("dimensionPreset"), toRaw(edit.exportSettings.dimensionPreset)},
                             {QStringLiteral("customWidth"), edit.exportSettings.customWidth},
                             {QStringLiteral("customHeight"), edit.exportSettings.customHeight},
                             {QStringLiteral("aspectRatioLocked"), edit.exportSettings.aspectRatioLocked}});
    return o;
}

// Gives the draft, or a short reason for refusing it. It looks at the form of the JSON alone;
// whether the movie is still the same file is left to `matchesFile`.
std::expected<VideoEditorDraft, QString> VideoEditorDraft::fromJson(const QJsonObject& o) {
    const auto fail = [](const QString& what) { return std::unexpected(what); };
    // A missing version reads as 0 and is refused like an unknown one.
    if (o.value(QStringLiteral("schemaVersion")).toInteger() != 1)
        return fail(QStringLiteral("unknown schema"));
    VideoEditorDraft d;
    d.sourcePath = o.value(QStringLiteral("sourcePath")).toString();
    // A zero character would end the path early once it is passed to the system as a C string,
    // naming a different file from the one stored.
    if (!QFileInfo(d.sourcePath).isAbsolute() || d.sourcePath.contains(QChar(0)))
        return fail(QStringLiteral("no source path"));
    // The type is checked first because `toInteger` turns a missing value into 0, which could pass
    // for a real size or time.
    if (!o.value(QStringLiteral("fileSize")).isDouble() ||
        !o.value(QStringLiteral("modifiedAtMilliseconds")).isDouble())
        return fail(QStringLiteral("no file signature"));
    d.fileSize = o.value(QStringLiteral("fileSize")).toInteger();
    d.modifiedAtMilliseconds = o.value(QStringLiteral("modifiedAtMilliseconds")).toInteger();
    const auto start = timeFrom(o.value(QStringLiteral("trimStart")));
    const auto end = timeFrom(o.value(QStringLiteral("trimEnd")));
    if (!start || !end)
        return fail(QStringLiteral("no trims"));
    d.edit.trimStart = *start;
    d.edit.trimEnd = *end;
    d.edit.isMuted = o.value(QStringLiteral("isMuted")).toBool();
    // A missing list reads as an empty one and gives no segments, but a single unreadable segment
    // refuses the draft, so an edit never comes back with part of its segments lost.
    for (const auto& v : o.value(QStringLiteral("zoomSegments")).toArray()) {
        auto zoom = ZoomSegment::fromJson(v.toObject());
        if (!zoom)
            return fail(zoom.error());
        d.edit.zoomSegments.push_back(*zoom);
    }
    for (const auto& v : o.value(QStringLiteral("speedSegments")).toArray()) {
        auto speed = SpeedSegment::fromJson(v.toObject());
        if (!speed)
            return fail(speed.error());
        d.edit.speedSegments.push_back(*speed);
    }
    // No key means the style could not be written and is no error; a key that is there but cannot
    // be read is one.
    if (o.contains(QStringLiteral("backgroundStyle"))) {
        const auto background =
            CodableBackgroundStyle::fromJson(o.value(QStringLiteral("backgroundStyle")).toObject());
        if (!background)
            return fail(QStringLiteral("unreadable background"));
        d.edit.backgroundStyle = background->toBackgroundStyle();
    }
    d.edit.backgroundPadding = o.value(QStringLiteral("backgroundPadding")).toDouble();
    d.edit.backgroundShadowIntensity = o.value(QStringLiteral("backgroundShadowIntensity")).toDouble();
    d.edit.backgroundCornerRadius = o.value(QStringLiteral("backgroundCornerRadius")).toDouble();
    if (o.contains(QStringLiteral("gifOutput"))) {
        const QJsonObject gif = o.value(QStringLiteral("gifOutput")).toObject();
        const auto preset =
            fromRaw<ExportDimensionPreset>(gif.value(QStringLiteral("dimensionPreset")).toString());
        const QJsonValue width = gif.value(QStringLiteral("customWidth")),
                         height = gif.value(QStringLiteral("customHeight"));
        // The sides as the fields take them: whole, positive and within an int.
        const auto side = [](const QJsonValue& v) {
            return v.isDouble() && v.toDouble() >= 1 && v.toDouble() <= INT32_MAX &&
                   v.toDouble() == std::trunc(v.toDouble());
        };
        if (!preset || !side(width) || !side(height))
            return fail(QStringLiteral("unreadable GIF output size"));
        d.isGIF = true;
        d.edit.exportSettings.dimensionPreset = *preset;
        d.edit.exportSettings.customWidth = width.toInt();
        d.edit.exportSettings.customHeight = height.toInt();
        // A missing lock counts as locked and does not refuse the draft, unlike a missing preset
        // or side.
        d.edit.exportSettings.aspectRatioLocked = gif.value(QStringLiteral("aspectRatioLocked")).toBool(true);
    }
    return d;
}

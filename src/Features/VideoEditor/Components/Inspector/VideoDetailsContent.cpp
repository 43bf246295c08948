/*
 * Turns the document and the file's attributes into titled rows of text, and looks up sections and
 * rows in the result. File, video and dates come first and are present in every result; zoom
 * effects follow only if there are segments, and the smart camera only if there is mouse tracking
 * data. The result holds its own strings and no link to the document, so a later change shows up
 * only in a new make(), and two results can be compared as values.
 */
#include "Features/VideoEditor/Components/Inspector/VideoDetailsContent.h"

#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/VideoEditor.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace VideoDetailsFormat {

QString dateTime(const QDateTime& when, const QLocale& locale) {
    // Qt has long and short dates only; the medium one is the long one with the month abbreviated
    // and the weekday left out.
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Removes the weekday with the separators after it, stopping at the next pattern letter or
    // quote so that quoted text stays whole. "dddd, MMMM d, yyyy" becomes "MMMM d, yyyy", and the
    // next step makes it "MMM d, yyyy".
    format.replace(QRegularExpression(QStringLiteral("d{4}[^dMy']*")), QString());
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    const QLocale::FormatType time = QLocale::ShortFormat;
    return locale.toString(when.date(), format.trimmed()) + QStringLiteral(", ") +
           locale.toString(when.time(), time);
}

// The GIF's length is held in seconds and is converted first, so both kinds go through the same
// formatter.
QString duration(const VideoEditorState& state) {
    if (state.isGIF())
        return VideoEditorPlayback::formatTime(MediaTime::fromSeconds(state.gifDuration()));
    return VideoEditorPlayback::formatTime(state.duration());
}

} // namespace VideoDetailsFormat

VideoDetailsContent VideoDetailsContent::make(const VideoEditorState& state,
                                              const VideoFileAttributes& attributes, const QLocale& locale) {
    VideoDetailsContent content;
    const QString path = state.sourceURL().toLocalFile();
    // The path row holds the folder alone, as the name has its own row: /a/b/clip.mov gives /a/b.
    content.sections.push_back({L10n::Common::file(),
                                {{L10n::Common::name(), state.filename()},
                                 {L10n::Common::path(), QFileInfo(path).absolutePath()},
                                 {L10n::Common::size(), attributes.sizeString},
                                 {L10n::Common::format(), state.fileExtension().toUpper()}}});
    content.sections.push_back({L10n::Common::video(),
                                {{L10n::Common::resolution(), state.resolutionString()},
                                 {L10n::VideoEditor::aspectRatio(), state.aspectRatioString()},
                                 {L10n::Common::duration(), VideoDetailsFormat::duration(state)}}});
    // An unknown date gets no row, but the section is added either way and may hold just its
    // title.
    Section dates{L10n::Common::dates(), {}};
    if (attributes.created)
        dates.rows.push_back(
            {L10n::Common::created(), VideoDetailsFormat::dateTime(*attributes.created, locale)});
    if (attributes.modified)
        dates.rows.push_back(
            {L10n::Common::modified(), VideoDetailsFormat::dateTime(*attributes.modified, locale)});
    content.sections.push_back(dates);

    const auto& segments = state.zoomSegments();
    if (!segments.empty()) {
        // Counts the segments switched on: three segments with one switched off show 3 and 2.
        const auto enabled = std::ranges::count_if(segments, &ZoomSegment::isEnabled);
        content.sections.push_back({L10n::VideoEditor::zoomEffects(),
                                    {{L10n::VideoEditor::segments(), QString::number(segments.size())},
                                     {L10n::Common::enabled(), QString::number(enabled)}}});
    }
    if (state.hasMouseTrackingData()) {
        // The metadata is tested separately from the tracking flag, so if it is absent the rows
        // show 0, 0 Hz and a dash instead of dereferencing nothing.
        const auto& metadata = state.recordingMetadata();
        const auto autoSegments = std::ranges::count_if(segments, &ZoomSegment::isAutoMode);
        content.sections.push_back(
            {L10n::VideoEditor::smartCamera(),
             {{L10n::VideoEditor::mouseSamples(),
               QString::number(metadata ? metadata->mouseSamples.size() : 0)},
              {L10n::VideoEditor::sampleRate(),
               QString::number(metadata ? metadata->samplesPerSecond : 0) + QStringLiteral(" Hz")},
              {L10n::VideoEditor::coordSpace(),
               metadata ? rawValue(metadata->coordinateSpace) : QStringLiteral("\u2014")},
              {L10n::VideoEditor::autoSegments(), QString::number(autoSegments)},
              {L10n::Common::status(),
               state.isAutoZoomActiveAtCurrentTime() ? L10n::Common::active() : L10n::Common::ready()}}});
    }
    return content;
}

// `title` is compared as localized, not in the upper case shown on screen. The pointer leads into
// `sections` and is good only while that vector is unchanged.
const VideoDetailsContent::Section* VideoDetailsContent::section(const QString& title) const {
    const auto it = std::ranges::find(sections, title, &Section::title);
    return it == sections.end() ? nullptr : &*it;
}

// The search crosses section borders, so a label used in two sections gives the value from the
// earlier one.
std::optional<QString> VideoDetailsContent::value(const QString& label) const {
    for (const auto& s : sections)
        for (const auto& r : s.rows)
            if (r.label == label)
                return r.value;
    return std::nullopt;
}

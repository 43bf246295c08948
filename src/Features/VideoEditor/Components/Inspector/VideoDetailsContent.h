#pragma once

#include "Features/VideoEditor/Components/Inspector/VideoFileAttributes.h"

#include <QLocale>
#include <QString>
#include <vector>

class VideoEditorState;

// What the details popover lists, section by section: computed from the document and the file's
// attributes, so the view only draws it.
struct VideoDetailsContent {
    struct Row {
        QString label, value;
        bool operator==(const Row&) const = default;
    };
    struct Section {
        QString title; // as localized; the view upper-cases it
        std::vector<Row> rows;
        bool operator==(const Section&) const = default;
    };
    std::vector<Section> sections;
    bool operator==(const VideoDetailsContent&) const = default;

    static VideoDetailsContent make(const VideoEditorState& state, const VideoFileAttributes& attributes,
                                    const QLocale& locale = QLocale());

    const Section* section(const QString& title) const;
    // The value of the first row with `label`, or none.
    std::optional<QString> value(const QString& label) const;
};

namespace VideoDetailsFormat {
// Medium date and short time of the locale ("Dec 18, 2026, 5:54 AM" in English).
QString dateTime(const QDateTime& when, const QLocale& locale);
// Shown for a GIF: its own length; for a movie the document's duration.
QString duration(const VideoEditorState& state);
} // namespace VideoDetailsFormat

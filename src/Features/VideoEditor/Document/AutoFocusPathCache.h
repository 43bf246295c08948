#pragma once

#include "Features/VideoEditor/Services/VideoEditorAutoFocusEngine.h"

#include <QHash>
#include <QUuid>
#include <limits>
#include <span>
#include <vector>

// The camera path of each automatic zoom of a document, kept in step with the segments: a path is
// built only when its segment's mode, level, follow speed or margin changed or when the segment
// moved out of the range the path covers (a path covers its zoom with the engine's lead and tail,
// not the whole recording); the paths of segments gone or no longer automatic are dropped.
class AutoFocusPathCache {
public:
    // The identifiers whose paths were built by this run.
    std::vector<QUuid> rebuild(std::span<const ZoomSegment> segments, const RecordingMetadata* metadata,
                               double videoDuration = std::numeric_limits<double>::infinity());
    const VideoEditorAutoFocusEngine::CameraPaths& paths() const { return m_paths; }
    // Forgets every path, so the next run builds them all (the movie's length became known).
    void clear() {
        m_paths.clear();
        m_inputs.clear();
    }

private:
    struct Input {
        ZoomType zoomType;
        double zoomLevel, followSpeed, focusMargin;
        double coveredFrom, coveredTo;
        bool reusableFor(const ZoomSegment& segment) const;
    };

    VideoEditorAutoFocusEngine::CameraPaths m_paths;
    QHash<QUuid, Input> m_inputs;
};

#pragma once

#include "Features/VideoEditor/Models/MediaTime.h"
#include "Features/VideoEditor/Models/SpeedSegment.h"
#include "Features/VideoEditor/Models/ZoomSegment.h"
#include "Shared/Models/BackgroundStyle.h"

#include <variant>
#include <vector>

// One undoable edit of a video document with the values that reverse it.
struct EditorAction {
    struct TrimStart {
        MediaTime old, new_;
        bool operator==(const TrimStart&) const = default;
    };
    struct TrimEnd {
        MediaTime old, new_;
        bool operator==(const TrimEnd&) const = default;
    };
    struct AddZoom {
        ZoomSegment segment;
        bool operator==(const AddZoom&) const = default;
    };
    struct RemoveZoom {
        ZoomSegment segment;
        bool operator==(const RemoveZoom&) const = default;
    };
    struct UpdateZoom {
        ZoomSegment old, new_;
        bool operator==(const UpdateZoom&) const = default;
    };
    struct AddSpeed {
        SpeedSegment segment;
        bool operator==(const AddSpeed&) const = default;
    };
    struct RemoveSpeed {
        SpeedSegment segment;
        bool operator==(const RemoveSpeed&) const = default;
    };
    struct UpdateSpeed {
        SpeedSegment old, new_;
        bool operator==(const UpdateSpeed&) const = default;
    };
    struct ToggleMute {
        bool old = false, new_ = false;
        bool operator==(const ToggleMute&) const = default;
    };
    struct UpdateBackground {
        BackgroundStyle oldStyle, newStyle;
        double oldPadding = 0, newPadding = 0;
        double oldShadow = 0, newShadow = 0;
        double oldCorner = 0, newCorner = 0;
        bool operator==(const UpdateBackground&) const = default;
    };
    // The edits of one gesture (a drag), undone and redone as one step, in the order they were made.
    struct Group {
        std::vector<EditorAction> actions;
        bool operator==(const Group&) const = default;
    };

    using Value = std::variant<TrimStart, TrimEnd, AddZoom, RemoveZoom, UpdateZoom, AddSpeed, RemoveSpeed,
                               UpdateSpeed, ToggleMute, UpdateBackground, Group>;
    Value value;

    template <typename T>
    requires std::is_constructible_v<Value, T> EditorAction(T v) : value(std::move(v)) {}

    // What undoing this action records for redoing it (and the other way round).
    EditorAction reversed() const;

    bool operator==(const EditorAction&) const = default;
};

#pragma once

#include "Platform/Geometry/ScreenSpace.h"
#include "Platform/ScreenCapture/ScreenCaptureTypes.h"

#include <QRectF>
#include <QSet>
#include <expected>
#include <optional>
#include <vector>

struct RecordingError;

// The pure steps of preparing a recording: the display it lands on, its rectangle there, what the
// stream leaves out and how many frames the writer holds. Screens are in global points
// (bottom-left origin).
class RecordingPreparation {
public:
    // A recording's rectangle: display-local points with a top-left origin (`sourceRect`), the
    // same in global points (`screenRect`) and the output size in pixels.
    struct CaptureGeometry {
        QRectF sourceRect;
        QRectF screenRect;
        int outputWidth = 1;
        int outputHeight = 1;
    };

    static QRectF pixelAlignedRect(const QRectF& rect, double scaleFactor, const QRectF& bounds);
    static std::expected<CaptureGeometry, RecordingError>
    resolveCaptureGeometry(const CaptureDisplay& display, const QRectF& globalDisplayFrame,
                           const QRectF& rect, double scaleFactor);

    // How many frames the movie writer holds before it refuses the next one.
    static int writerQueueDepth(int fps, int width, int height);

    // Which windows and processes the stream leaves out.
    struct FilterInputs {
        std::optional<quint32> windowTarget;
        bool targetOnScreen = false;
        bool excludeOwnApplication = true;
        bool excludeDesktopIcons = false;
        bool excludeDesktopWidgets = false;
        QSet<quint32> excludedWindowIDs;
        QSet<quint32> exceptedWindowIDs;
    };
    enum class FilterForm { singleWindow, excludingApplications, excludingWindows, excludingOwnApplication };
    struct FilterDecision {
        FilterForm form = FilterForm::excludingOwnApplication;
        std::vector<quint32> includedWindows;
        std::vector<quint32> excludedWindows;
        std::vector<qint32> excludedProcesses;
        std::vector<quint32> exceptedWindows;
    };
    static FilterDecision decideContentFilter(const FilterInputs& inputs, const ShareableContent& content,
                                              qint32 ownProcessID);

    // The screen the target overlaps most (none: the primary's number stands), and the global
    // space the screens' root frames convert through (the primary monitor is its reference).
    struct DisplayChoice {
        ScreenSpace space;
        std::optional<CaptureDisplay> best;
        double bestOverlap = 0;
        quint32 targetDisplayID = 0;
    };
    static DisplayChoice chooseDisplay(const std::vector<CaptureDisplay>& screens, const QRectF& target);
};

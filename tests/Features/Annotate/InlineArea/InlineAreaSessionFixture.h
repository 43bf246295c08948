#pragma once

#include "Features/Annotate/InlineArea/InlineAreaAnnotateSession.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Capture/FrozenAreaCaptureSession.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QImage>

// Two frozen displays side by side, in screen coordinates (y up): A (id 1, primary) at the
// origin, 1000 × 800 and red; B (id 2) to its right, 800 × 600, blue, its top level with A's.
// The desktop frame is 1800 × 800; B's local frame is (1000, 0, 800, 600).
class InlineAreaSessionTest : public ::testing::Test {
protected:
    RecordingLogger logger;
    TempHome home;
    UserDefaults defaults{home.filePath("defaults.json")};
    std::vector<CaptureResult> results;
    int closeCount = 0;
    QSet<quint32> hiddenCursors;
    QPointF mouse{500, 400}; // screen coordinates
    std::shared_ptr<FrozenAreaCaptureSession> frozen;
    std::vector<std::pair<QPointF, std::optional<qint32>>> elementRequests;
    std::function<void(std::optional<QRectF>)> elementReceiver;

    static constexpr quint32 A = 1, B = 2;
    const QRectF frameA{0, 0, 1000, 800};
    const QRectF frameB{1000, 200, 800, 600};

    static QImage filled(int w, int h, QColor c) {
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        image.fill(c);
        return image;
    }

    std::unique_ptr<InlineAreaAnnotateSession>
    makeSession(std::optional<WindowSelectionSnapshot> windows = {}) {
        frozen = FrozenAreaCaptureSession::fromSnapshots({
            FrozenDisplaySnapshot{A, frameA, 1, std::nullopt, filled(1000, 800, Qt::red)},
            FrozenDisplaySnapshot{B, frameB, 1, std::nullopt, filled(800, 600, Qt::blue)},
        });
        const QRectF desktop = InlineAreaAnnotateSession::desktopFrame({frameA, frameB});
        std::vector<InlineAreaAnnotateDisplay> displays;
        for (auto [id, frame] : {std::pair{A, frameA}, std::pair{B, frameB}})
            displays.push_back({id, frame, InlineAreaAnnotateSession::localFrame(frame, desktop), {}, {}});
        InlineAreaSessionPlatform platform;
        platform.mouseLocation = [this] { return mouse; };
        platform.hideCursor = [this](quint32 id) { hiddenCursors.insert(id); };
        platform.showCursor = [this](quint32 id) { hiddenCursors.remove(id); };
        platform.setArrowCursor = [] {};
        platform.requestElement = [this](QPointF point, std::optional<qint32> pid) {
            elementRequests.push_back({point, pid});
        };
        platform.subscribeToElements = [this](QObject*, std::function<void(std::optional<QRectF>)> receiver) {
            elementReceiver = std::move(receiver);
        };
        platform.cancelElementQueries = [] {};
        platform.ensureAccessibilityPermission = [] {};
        auto session = std::make_unique<InlineAreaAnnotateSession>(
            A, desktop, displays, frozen, ImageFormat::png(), defaults, CaptureContext{},
            windows.value_or(WindowSelectionSnapshot{}), true,
            [this](CaptureResult r) { results.push_back(r); }, platform);
        session->onCloseWindows = [this] { ++closeCount; };
        return session;
    }

    // A drag over the pixels from `from` up to `to`: the pointer ends on the last pixel before it,
    // which the selection takes in.
    static void drag(InlineAreaAnnotateSession& s, QPointF from, QPointF to) {
        s.beginSelection(from);
        s.updateSelection((from + to) / 2);
        s.endSelection(to - QPointF(1, 1));
    }
};

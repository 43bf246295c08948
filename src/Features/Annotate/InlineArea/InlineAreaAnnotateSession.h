#pragma once

#include "InlineAreaAnnotateDisplay.h"
#include "InlineAreaKeyTable.h"
#include "InlineAreaOutputTargets.h"

#include "Features/Annotate/Models/AnnotateRenderSnapshot.h"

#include "Services/Capture/CaptureOutputNaming.h"
#include "Services/Capture/CaptureTypes.h"
#include "Services/Capture/LivePassthroughCursor.h"
#include "Services/Capture/WindowSelectionQueryService.h"

#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>

class AnnotateState;
class FrozenAreaCaptureSession;
class UserDefaults;

enum class InlineAreaDetectionMode { window, element };

// What the session asks of the desktop; each empty member takes the real one (pointer position,
// cursor visibility, element queries). Tests fill them in.
struct InlineAreaSessionPlatform {
    std::function<QPointF()> mouseLocation; // screen coordinates (y up)
    // Screen coordinates of a root pixel, by the monitor holding it.
    std::function<QPointF(QPointF rootPixel)> pointOfRootPixel;
    std::function<void(quint32 displayID)> hideCursor;
    std::function<void(quint32 displayID)> showCursor;
    std::function<void()> setArrowCursor;
    std::function<void(QPointF screenPoint, std::optional<qint32> pid)> requestElement;
    std::function<void()> cancelElementQueries;
    std::function<void()> ensureAccessibilityPermission;
    // Detected element rectangles (screen coordinates) for `receiver` while `context` lives.
    std::function<void(QObject* context, std::function<void(std::optional<QRectF>)> receiver)>
        subscribeToElements;
};

// The one model behind an in-place area capture: the selection over all frozen displays, the
// phase, the hover highlight, the drawing document and the single completion. Rectangles and
// points are in desktop coordinates (origin at the top-left of the union of the screens, y down)
// unless a name says screen. Main thread.
class InlineAreaAnnotateSession : public QObject {
    Q_OBJECT

public:
    struct RenderedImage {
        QImage image;
        double scaleFactor = 1; // pixels per point, at least 1
        QSizeF size;            // points
    };
    // The clipboard, the save and the sound of the outputs; empty members do nothing (tests).
    struct Outputs {
        std::function<QCoro::Task<bool>(QImage, double)> copyBitmap;
        std::function<QCoro::Task<CaptureDownloadOutcome>(QImage, double, ImageFormat, CaptureContext)>
            download;
        std::function<void()> playCaptureSound;
        // Keeps the editable drawing beside a saved file.
        std::function<void(AnnotateState&, QUrl)> persistSession;
        InlineAreaOutputTargets* targets = nullptr;
    };
    // The other capture modes take over this long after the overlay closed.
    static constexpr int handOffDelayMs = 150;

    struct Crop {
        QImage image; // its device pixel ratio makes its size in points that of `rect`
        QRectF rect;  // what was actually cropped, clamped
    };

    InlineAreaAnnotateSession(quint32 primaryDisplayID, QRectF desktopFrame,
                              std::vector<InlineAreaAnnotateDisplay> displays,
                              std::shared_ptr<FrozenAreaCaptureSession> frozenSession,
                              ImageFormat outputFormat, UserDefaults& defaults, CaptureContext context,
                              std::optional<WindowSelectionSnapshot> windowSnapshot,
                              bool excludeOwnApplication, std::function<void(CaptureResult)> onComplete,
                              InlineAreaSessionPlatform platform = {}, QObject* parent = nullptr);
    ~InlineAreaAnnotateSession() override;

    // ---- Coordinate spaces ----
    static QRectF desktopFrame(const std::vector<QRectF>& screenFrames);
    static QRectF localFrame(const QRectF& screenRect, const QRectF& desktopFrame);
    static QRectF screenRect(const QRectF& desktopRect, const QRectF& desktopFrame);
    QRectF screenRect(const QRectF& desktopRect) const { return screenRect(desktopRect, m_desktopFrame); }
    QPointF screenPoint(const QPointF& desktopPoint) const;
    QPointF localDesktopPoint(const QPointF& screenPoint) const;
    QPointF currentDesktopMouseLocation() const;
    QPointF desktopPointOfRootPixel(QPointF rootPixel) const;

    // ---- Published state ----
    InlineAreaAnnotatePhase phase() const { return m_phase; }
    std::optional<QRectF> selectionRect() const { return m_selectionRect; }
    bool isMoveModifierActive() const { return m_isMoveModifierActive; }
    std::optional<QRectF> hoverHighlightRect() const { return m_hoverHighlightRect; }
    InlineAreaDetectionMode detectionMode() const { return m_detectionMode; }
    std::optional<quint32> pointerDisplayID() const { return m_pointerDisplayID; }
    bool isPointerOverChrome() const { return m_isPointerOverChrome; }
    std::optional<QPointF> selectionPointerLocation() const { return m_selectionPointerLocation; }
    bool didComplete() const { return m_didComplete; }

    AnnotateState& state() { return *m_state; }
    const QRectF& desktopFrameRect() const { return m_desktopFrame; }
    const std::vector<InlineAreaAnnotateDisplay>& displays() const { return m_displays; }
    quint32 primaryDisplayID() const { return m_primaryDisplayID; }
    const ImageFormat& outputFormat() const { return m_outputFormat; }
    const CaptureContext& context() const { return m_context; }
    UserDefaults& defaults() const { return m_defaults; }
    bool isCursorHidden() const { return m_cursorHider.isHidden(); }

    // ---- Phases and completion ----
    void returnToSelecting();
    // Ends the capture once; later calls do nothing.
    void complete(const CaptureResult& result, bool closeWindow);
    void cancel() { complete(CaptureResult::failure(CaptureError::cancelled()), true); }
    void windowDidClose() { complete(CaptureResult::failure(CaptureError::cancelled()), false); }

    // ---- Selection ----
    void beginSelection(const QPointF& p);
    void updateSelection(const QPointF& p);
    void endSelection(const QPointF& p);
    bool isDraggingSelection() const { return m_selectionStartPoint.has_value(); }
    void selectHoveredTarget();
    void resizeSelection(const QRectF& rect, const QRectF& previousRect);
    void moveSelection(const QRectF& rect, bool refreshImage = true);
    QRectF clampedSelectionPreview(const QRectF& rect) const {
        return clampedSelectionRect(rect.normalized());
    }
    QRectF clampedSelectionRect(const QRectF& rect) const;
    quint32 controlDisplayID(const QRectF& rect) const;
    std::optional<Crop> cropImage(const QRectF& rect) const;
    // Of the frames that overlap `screenRect`, the one overlapping most; `fallback` when none does.
    static quint32 primaryDisplayID(const QRectF& screenRect,
                                    const QHash<quint32, QRectF>& screenFramesByDisplayID, quint32 fallback);

    // ---- Input ----
    void updatePointer(const QPointF& p);
    void pointerExited(const QRectF& displayLocalFrame);
    void setPointerOverChrome(bool over);
    void toggleDetectionMode();
    void toggleMagnifierColorFormat();
    bool isMagnifierColorFormatHex() const { return m_magnifierColorHex; }
    // The window-side facts the key table needs come from the panel that saw the event.
    bool handleKeyEvent(const KeyEvent& event, InlineAreaKeySource source, bool hasTextResponder,
                        bool hasKeyWindow, bool isForeignWindowEvent = false);
    void handleRightMouseDown();
    // Wrong input for the element service or from it, in screen coordinates.
    void applyDetectedElement(std::optional<QRectF> screenRect);
    void clearHover();

    // ---- Outputs ----
    void setOutputs(Outputs outputs) { m_outputs = std::move(outputs); }
    QCoro::Task<void> pinToScreen();
    QCoro::Task<void> download();
    void saveToClipboardAndClose();
    void copyCurrentImage();
    void showImageToText();
    void readQRCode();
    void showTranslate();
    void switchToScrollshot();
    void switchToRecord();

    // What the magnifiers and the panels hook in (set by the overlay).
    std::function<bool(std::optional<quint32> displayID)> onCopyMagnifierColor;
    std::function<void()> onCloseWindows;

Q_SIGNALS:
    void phaseChanged();
    void selectionRectChanged();
    void moveModifierChanged();
    void hoverHighlightRectChanged();
    void detectionModeChanged();
    void pointerDisplayIDChanged();
    void pointerOverChromeChanged();
    void selectionPointerLocationChanged();
    void magnifierColorFormatChanged();

private:
    std::optional<AnnotateRenderSnapshot> makeOutputRenderSnapshot();
    static QCoro::Task<std::optional<RenderedImage>> render(AnnotateRenderSnapshot snapshot);
    static QCoro::Task<bool> copyToClipboard(Outputs outputs, AnnotateRenderSnapshot snapshot);
    // The rendered drawing, or nothing (with the failure shown) when rendering failed or the
    // capture ended meanwhile.
    QCoro::Task<std::optional<RenderedImage>> renderForOutput(AnnotateRenderSnapshot snapshot);
    void presentRecognitionPanel(
        std::function<void(InlineAreaOutputTargets&, const QImage&, const QRectF&)> present);
    void handOffToCaptureMode(const std::function<void(InlineAreaOutputTargets&, QRectF)>& withSelection,
                              const std::function<void(InlineAreaOutputTargets&)>& withoutSelection);
    void notify(InlineAreaOutputNotice notice);
    void beginAnnotating(const QRectF& rect);
    // The crop of a rectangle clamped to the desktop, when it is large enough to be a selection.
    std::optional<Crop> cropOfSelectableRect(const QRectF& rect) const;
    void updateHover(const QPointF& desktopPoint);
    void refreshHoverHighlight();
    void seedPointerFromMouseLocation();
    void setSelectionPointerLocation(std::optional<QPointF> p);
    void setMoveModifier(bool active);
    void hideCursorEverywhere();
    void showCursorEverywhere();
    std::optional<QPoint> rootPixelOf(const QPointF& desktopPoint) const;
    std::optional<quint32> displayIDContaining(const QPointF& desktopPoint) const;

    InlineAreaAnnotatePhase m_phase = InlineAreaAnnotatePhase::selecting;
    std::optional<QRectF> m_selectionRect;
    bool m_isMoveModifierActive = false;
    std::optional<QRectF> m_hoverHighlightRect;
    InlineAreaDetectionMode m_detectionMode = InlineAreaDetectionMode::window;
    std::optional<quint32> m_pointerDisplayID;
    bool m_isPointerOverChrome = false;
    std::optional<QPointF> m_selectionPointerLocation;

    std::unique_ptr<AnnotateState> m_state;
    QRectF m_desktopFrame;
    std::vector<InlineAreaAnnotateDisplay> m_displays;
    quint32 m_primaryDisplayID = 0;
    QHash<quint32, QRectF> m_screenFramesByDisplayID;
    std::shared_ptr<FrozenAreaCaptureSession> m_frozenSession;
    ImageFormat m_outputFormat;
    UserDefaults& m_defaults;
    CaptureContext m_context;
    std::function<void(CaptureResult)> m_onComplete;
    InlineAreaSessionPlatform m_platform;
    Outputs m_outputs;

    std::optional<QPointF> m_selectionStartPoint;
    // The root pixels of the drag's two ends, and the rectangle of points they were taken for: a
    // rectangle across monitors whose points do not line up is those pixels, no rectangle of points.
    std::optional<std::pair<QRectF, QRect>> m_dragRootPixels;
    bool m_didComplete = false;
    WindowSelectionSnapshot m_windowSelectionSnapshot;
    std::optional<WindowSelectionCandidate> m_hoveredWindowCandidate;
    std::optional<QRectF> m_hoveredSmartElementRect;
    std::optional<QPointF> m_lastHoverScreenPoint;
    bool m_magnifierColorHex = false;
    // Element queries run only after element detection was chosen; nothing to cancel before.
    bool m_hasAskedForElements = false;
    LivePassthroughCursorHider m_cursorHider;
};

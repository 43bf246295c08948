#pragma once

#include "Features/Recording/Models/RecordingOutputMode.h"
#include "Platform/Appearance/ColorScheme.h"
#include "QuorRecordPanelView.h"

#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QuorRecordingBarView;
class RecordingAnnotationState;
class RecordingToolbarState;
class ScreenRecordingManager;
class UserDefaults;

// The one floating window of a session: the record panel beside the selection before recording,
// the recording bar while recording. It owns the session's options and annotation state.
class RecordingToolbarWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int shadowInset = 16;
    static inline const QString hoverBarFrameOriginKey = QStringLiteral("recording.hoverBarFrameOrigin");

    struct Environment {
        UserDefaults* defaults = nullptr;
        ColorScheme scheme = ColorScheme::light;
        bool composited = true;
        QuorRecordPanelView::DeviceList microphones;
        QuorRecordPanelView::DeviceList cameras;
        std::function<bool()> cameraAccessGranted;
        std::function<void()> showCameraAccessAlert;
    };
    RecordingToolbarWindow(const QRectF& anchorRect, Environment environment);
    ~RecordingToolbarWindow() override;
    // How our recording controls float: frameless, above the region overlays on every desktop,
    // shown without taking the focus and taking it when clicked. Call it before the native window
    // is made.
    static void configureControlWindow(QWidget* window, const QString& title);

    std::function<void()> onRecord;
    std::function<void()> onStop;
    std::function<void(double)> onAnnotateButtonOffsetChanged;
    // The recording bar moved on the screen.
    std::function<void()> onBarMoved;
    // Called once when the recording bar finds no place outside the recorded rectangle.
    std::function<void()> onBarHiddenForLackOfRoom;
    // True when nothing but the bar can stop the recording (no tray): without room outside the
    // rectangle it then stays inside it, and `onBarKeptWithoutRoom` is called once.
    std::function<bool()> keepsBarWithoutRoom;
    std::function<void()> onBarKeptWithoutRoom;

    RecordingToolbarState& state() const { return *m_state; }
    RecordingAnnotationState& annotationState() const { return *m_annotation; }
    RecordingToolbarMode mode() const { return m_mode; }
    ColorScheme colorScheme() const { return m_env.scheme; }
    bool isComposited() const { return m_env.composited; }
    double annotateButtonCenterXOffset() const { return m_annotateButtonCenterXOffset; }
    // The visible panel or bar, global y-up points.
    QRectF chromeFrame() const;
    QuorRecordPanelView* recordPanel() const { return m_panel; }
    QuorRecordingBarView* recordingBar() const { return m_bar; }
    // True while recording when the bar had no place outside the rectangle.
    bool isBarHiddenForLackOfRoom() const { return m_barHiddenForRoom; }

    void showRecordPanel();
    void showRecordingBar(ScreenRecordingManager* recorder, bool visible);
    void updateAnchorRect(const QRectF& rect);
    void orderOut();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void setContent(QWidget* content);
    void applyShape();
    void positionPanel();
    void positionBar();
    void applyRecordingBarVisibility(bool visible);
    void setGlobalOrigin(const QPointF& origin);
    QPointF globalOrigin() const;
    QSizeF chromeSize() const;
    void syncRecorderState();

    QRectF m_anchor;
    Environment m_env;
    RecordingToolbarMode m_mode = RecordingToolbarMode::preRecord;
    std::unique_ptr<RecordingToolbarState> m_state;
    std::unique_ptr<RecordingAnnotationState> m_annotation;
    QPointer<ScreenRecordingManager> m_recorder;
    QWidget* m_content = nullptr;
    QuorRecordPanelView* m_panel = nullptr;
    QuorRecordingBarView* m_bar = nullptr;
    double m_annotateButtonCenterXOffset = 0;
    bool m_barVisible = false;
    bool m_barHiddenForRoom = false;
    bool m_barKeptWithoutRoom = false;
    bool m_observingDefaults = false;
    QTimer m_originSave;
    QPointF m_pendingOrigin;
    std::optional<QPoint> m_dragStart; // pointer minus window position, root
};

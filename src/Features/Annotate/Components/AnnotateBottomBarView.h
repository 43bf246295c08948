#pragma once

#include "Services/Annotation/AnnotateActionShortcutKind.h"
#include "Shared/Components/EditorKit/UploadProgressLine.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AnnotateDragHandleView;
class AnnotateShortcutManager;
class AnnotateState;
class BottomBarButton;
class CropToolbarView;
class QButtonGroup;
class QMenu;
class QPushButton;
class QToolButton;
class UserDefaults;

// What the share button's menu offers on a Linux desktop.
enum class AnnotateShareAction { copyImage, copyFile, openInDefaultApplication };

// The strip along the bottom of an editor window: the zoom menu, the canvas pan button and the
// annotate / mockup / preview switch at the left; the drag-out handle at the bar's centre; the
// action buttons, or the crop row while a crop is edited, at the right; under it a thin line that
// shows a running cloud upload. It reads the document and calls its operations; the window's
// requests go out as signals.
class AnnotateBottomBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int horizontalPadding = 16;
    static constexpr int verticalPadding = 10;
    static constexpr int rowHeight = 32;
    static constexpr int progressHeight = 3;
    static constexpr int barHeight = rowHeight + 2 * verticalPadding + progressHeight;
    static constexpr double centeredDragFullWidth = 160;
    static constexpr double centeredDragCompactWidth = 44;
    static constexpr double centeredDragSideGap = 12;
    static constexpr int modeToggleWidth = 220; // at least; wider where a language's modes need it
    static constexpr int swapDurationMs = 160;

    struct Environment {
        // An upload can reach the cloud and the quick-access settings offer it.
        std::function<bool()> isCloudUploadShown;
        // Calls its function while the bar lives whenever that answer may have changed.
        std::function<void(QObject* context, std::function<void()> changed)> watchCloudUpload = {};
    };

    AnnotateBottomBarView(AnnotateState& state, UserDefaults& defaults, AnnotateShortcutManager& shortcuts,
                          Environment environment, QWidget* parent = nullptr);

    // The widest handle that keeps the side gap clear of both sections: `fullWidth`, 44 or 0 (none).
    static double centeredDragWidth(double totalWidth, double leftWidth, double rightWidth,
                                    double fullWidth = centeredDragFullWidth);
    // The handle's width with its words: 160, or more where the language's words need it.
    static double fullDragWidth();
    // The words the handle paints at `width`: all of them, or none beside the hand alone.
    static QString paintedDragLabel(double width);

    enum class CloudButtonState { upload, reupload, uploaded };
    // "Uploaded" while a link exists and nothing changed since; else upload, or re-upload once a key exists.
    static CloudButtonState cloudButtonState(const AnnotateState& state);
    // Title alone, or "Title (Ctrl+Shift+C)" with the action's enabled shortcut.
    static QString tooltipText(const QString& title, const AnnotateShortcutManager& shortcuts,
                               AnnotateActionShortcutKind kind);
    // The shortcut as Linux key names joined by "+".
    static std::optional<QString> shortcutHint(const AnnotateShortcutManager& shortcuts,
                                               AnnotateActionShortcutKind kind);

    // The upload's progress line, driven by the window's controller.
    void setCloudUploading(bool uploading);
    // Animated over `durationMs`.
    void setCloudUploadProgress(double progress, int durationMs);
    bool isCloudUploading() const { return m_isCloudUploading; }

    bool showsCropRow() const;
    // For the views that look at the bar.
    QToolButton* zoomButton() const { return m_zoom; }
    QMenu* zoomMenu() const { return m_zoomMenu; }
    BottomBarButton* panButton() const { return m_pan; }
    QButtonGroup* modeGroup() const { return m_modes; }
    BottomBarButton* cloudButton() const { return m_cloud; }
    BottomBarButton* pinButton() const { return m_pin; }
    BottomBarButton* copyButton() const { return m_copy; }
    BottomBarButton* deleteButton() const { return m_delete; }
    BottomBarButton* shareButton() const { return m_share; }
    QWidget* dragChip() const { return m_dragChip; }
    AnnotateDragHandleView* dragHandle() const { return m_dragHandle; }
    QWidget* leftSection() const { return m_left; }
    QWidget* rightSection() const;
    UploadProgressLine* progressLine() const { return m_progress; }
    CropToolbarView* cropRow() const { return m_cropRow; }
    // Fills the zoom menu from the document's presets.
    void rebuildZoomMenu();

Q_SIGNALS:
    void newWindowRequested();
    void shareRequested(AnnotateShareAction action);
    void cloudUploadRequested();
    void pinRequested();
    void copyRequested();
    void deleteRequested();
    void dragStarted();
    void dragEnded(bool success);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    BottomBarButton* actionButton(const QString& icon);
    void refresh();
    void refreshActions();
    void placeSections(bool animate);
    void placeDragHandle();

    QPointer<AnnotateState> m_state;
    AnnotateShortcutManager& m_shortcuts;
    Environment m_environment;
    QWidget* m_row = nullptr;
    QWidget* m_left = nullptr;
    QToolButton* m_zoom = nullptr;
    QMenu* m_zoomMenu = nullptr;
    BottomBarButton* m_pan = nullptr;
    QButtonGroup* m_modes = nullptr;
    QWidget* m_actions = nullptr;
    BottomBarButton* m_newWindow = nullptr;
    BottomBarButton* m_share = nullptr;
    BottomBarButton* m_cloud = nullptr;
    BottomBarButton* m_pin = nullptr;
    BottomBarButton* m_copy = nullptr;
    BottomBarButton* m_delete = nullptr;
    CropToolbarView* m_cropRow = nullptr;
    QWidget* m_dragChip = nullptr;
    AnnotateDragHandleView* m_dragHandle = nullptr;
    UploadProgressLine* m_progress = nullptr;
    bool m_isCloudUploading = false;
    std::optional<bool> m_shownCropRow;
};

#pragma once

#include "Features/History/Managers/HistoryFloatingManager.h"
#include "Features/History/Models/HistoryBackgroundStyle.h"
#include "Features/History/Models/HistoryCardMotion.h"
#include "Features/QuickAccess/Models/QuickAccessCardDragPolicy.h"
#include "Services/History/CaptureHistoryRecord.h"

#include <QElapsedTimer>
#include <QImage>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <optional>

class HistoryFloatingManager;
class HistoryThumbnailGenerator;
class HistoryWindowController;
class QuickAccessDragMonitorView;
class QPainter;
class QTimer;

// One record of the compact strip: the rounded preview (thumbnail or type symbol, type badge,
// duration, missing-file veil, upload overlay), "Restore" under the selected card, and the relative
// time. Drawn in points and scaled with the panel. It loads its thumbnail only while shown, checks
// off the main thread that its file exists, and lets its file be dragged out.
class HistoryCardView : public QWidget {
    Q_OBJECT
public:
    static constexpr double cardWidth = 196;
    static constexpr double previewAspect = 1.6;

    // `thumbnails` null: the application's generator.
    HistoryCardView(const CaptureHistoryRecord& record, HistoryFloatingManager* manager,
                    HistoryWindowController* controller, HistoryThumbnailGenerator* thumbnails = nullptr,
                    QWidget* parent = nullptr);
    ~HistoryCardView() override;

    const CaptureHistoryRecord& record() const { return m_record; }
    void setRecord(const CaptureHistoryRecord& record);
    void setSelected(bool selected);
    bool isSelected() const { return m_isSelected; }
    const HistoryCardMotion& motion() const { return m_motion; }
    // Seconds on the card's clock, the time base of `motion()`.
    double motionNow() const;
    void setReservedScrollAxis(std::optional<QuickAccessDragScrollAxis> axis);
    void setBackgroundStyle(HistoryBackgroundStyle style);
    void setDark(bool dark);
    void setScale(double scale);
    // The strip card's height in points.
    static double cardHeight();
    // Room around the card, in points, where its lift and selection border draw unclipped; the
    // widget is that much larger on each side than the card it shows.
    virtual double bleed() const { return 4; }

    bool fileExists() const { return m_fileExists; }
    bool hasThumbnail() const { return !m_thumbnail.isNull(); }
    QString thumbnailTaskID() const { return thumbnailTaskID(m_record, m_isVisible, m_thumbnailReloadToken); }

    // The identity of the thumbnail load: the thumbnail path (or the record's UUID), "-" and the
    // reload count while shown; "hidden-" and the UUID while not.
    static QString thumbnailTaskID(const CaptureHistoryRecord& record, bool isVisible, int reloadToken);
    // Whether a file-change note names this record: by its "recordIDs" list, else by "filePath".
    static bool matchesHistoryFileChange(const CaptureHistoryRecord& record, const QVariantMap& userInfo);

    // The double click's and the Restore button's action; nothing while the file is missing.
    void openDefaultEditor();
    // Reacts to a file-change note: placeholder, a new existence check and a new load.
    void handleFileChange(const QVariantMap& userInfo);

    std::function<void()> onTap;
    QuickAccessDragMonitorView* dragMonitor() const { return m_drag; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

protected:
    // The card's size in points; the grid's card is as wide as its column.
    virtual QSizeF baseSize() const;
    virtual QRectF restoreButtonRect() const;
    // Whether the look moves between its states (selection lift, hover, overlay fade); a card that
    // paints every state at once has no frames to run.
    virtual bool animatesLook() const { return true; }
    QRectF previewRect() const;
    // The preview's duration pill, type badge and upload layer.
    static void paintPill(QPainter& p, const QRectF& rect, const QString& text, const QFont& font,
                          const QColor& fill);
    void paintTypeBadge(QPainter& p, const QRectF& badge, double inset, const QColor& stroke,
                        const QColor& fill, const QColor& tint) const;
    void paintUploadOverlay(QPainter& p, const QRectF& preview) const;
    void loadThumbnailIfNeeded();
    void checkFileExistence();
    void updateDragMonitor();
    // Moves the look toward the current selection and hover, animated unless motion is reduced.
    void updateMotion();
    // Brings the upload overlay in or out after the record's upload state.
    void syncUploadOverlay(bool animated);
    // Runs the upload spinner while the record uploads.
    void syncSpinner();

    CaptureHistoryRecord m_record;
    HistoryFloatingManager* m_manager;
    HistoryWindowController* m_controller;
    HistoryThumbnailGenerator* m_thumbnails;
    QuickAccessDragMonitorView* m_drag = nullptr;
    QTimer* m_spinner = nullptr;
    double m_spinnerAngle = 0;
    QImage m_thumbnail;
    bool m_isSelected = false;
    bool m_isHovering = false;
    bool m_fileExists = true;
    bool m_isVisible = false;
    bool m_dark = false;
    int m_thumbnailReloadToken = 0;
    QString m_loadingTaskID;
    std::optional<QuickAccessDragScrollAxis> m_reservedScrollAxis;
    HistoryBackgroundStyle m_backgroundStyle = HistoryBackgroundStyle::hud;
    double m_scale = 1;
    bool m_pressedRestore = false;
    HistoryCardMotion m_motion;
    // What the overlay showed last, drawn while it fades out.
    std::optional<HistoryCloudUploadState> m_overlayState;
    QElapsedTimer m_motionClock;
    QTimer* m_motionFrames = nullptr;
    bool m_isAppearing = false;
};

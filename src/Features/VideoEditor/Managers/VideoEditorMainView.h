#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QFrame;
class QShortcut;
class SidebarSlide;
class VideoEditorRightSidebar;
class VideoEditorState;

// The layout of one editor window over its document: toolbar, the video (player with transport,
// optional side columns, timeline, export settings) or the GIF variant (animated preview, GIF
// settings), and the bottom bar; the export overlay covers all of it while an export runs. It
// carries the window's own keys (Z adds a zoom at the playhead, Delete removes the block selected
// last, zoom or speed) and loads the document's facts and then its frame strip when first shown.
class VideoEditorMainView : public QWidget {
    Q_OBJECT
public:
    VideoEditorMainView(VideoEditorState& state, QString primaryActionTitle, std::function<void()> onSave,
                        std::function<void()> onCancel, QWidget* parent = nullptr);
    ~VideoEditorMainView() override;

    // A GIF document: the last extension of the source, in any case, is "gif".
    static bool isGIFLayout(const QUrl& sourceURL);
    // The frame-strip image nearest the playhead: index t / d × (n − 1), truncated and kept in
    // range; none without images or without a length.
    static std::optional<int> currentFrameIndex(int imageCount, double durationSeconds, double timeSeconds);
    std::optional<QImage> currentFrameImage() const;

    bool isGIF() const { return m_isGIF; }
    const QString& primaryActionTitle() const { return m_primaryActionTitle; }
    // True once the load on first show has finished (facts, then the strip).
    bool hasLoaded() const { return m_loaded; }

Q_SIGNALS:
    // Ctrl+U in this window: its bottom bar uploads to the cloud.
    void cloudUploadRequested();
    // The load on first show has finished.
    void loaded();
    // The progress overlay's Cancel or Escape: the running export should stop.
    void exportCancelRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildVideoContent();
    QWidget* buildGIFContent();
    void syncSidebars();
    // The frame-strip still under the playhead, for the right column's centre picker.
    void handPreviewImage();
    void addZoomAtPlayhead();
    void removeSelectedBlock();
    void startLoading();

    VideoEditorState& m_state;
    QString m_primaryActionTitle;
    std::function<void()> m_onSave, m_onCancel;
    bool m_isGIF = false;
    bool m_loadStarted = false, m_loaded = false;

    QWidget* m_toolbar = nullptr;
    QWidget* m_leftSidebar = nullptr;
    SidebarSlide* m_leftSlide = nullptr;
    QWidget* m_player = nullptr;
    QWidget* m_controls = nullptr;
    VideoEditorRightSidebar* m_rightSidebar = nullptr;
    SidebarSlide* m_rightSlide = nullptr;
    QWidget* m_timeline = nullptr;
    QWidget* m_exportSettings = nullptr;
    QWidget* m_gifView = nullptr;
    QWidget* m_gifSettings = nullptr;
    QWidget* m_bottomBar = nullptr;
    QShortcut* m_addZoom = nullptr;
    QShortcut* m_removeZoom = nullptr;
};

#pragma once

#include "Features/VideoEditor/Document/AutoFocusPathCache.h"
#include "Features/VideoEditor/Document/VideoEditorBackgroundImages.h"
#include "Features/VideoEditor/Document/VideoEditorDocumentEdits.h"
#include "Features/VideoEditor/Document/VideoEditorFileInfo.h"
#include "Features/VideoEditor/Document/VideoEditorPlayback.h"
#include "Features/VideoEditor/Document/VideoEditorPlaybackState.h"
#include "Features/VideoEditor/Document/VideoEditorPlayer.h"
#include "Features/VideoEditor/Document/VideoEditorSnapshot.h"
#include "Features/VideoEditor/Document/VideoEditorTimeline.h"
#include "Features/VideoEditor/Document/VideoEditorUndoHistory.h"
#include "Features/VideoEditor/Models/ExportSettings.h"
#include "Features/VideoEditor/Models/MediaTime.h"
#include "Features/VideoEditor/Services/VideoEditorExporter.h"
#include "Shared/Models/AspectRatioOption.h"
#include "Shared/Models/BackgroundStyle.h"
#include "Shared/Models/ImageAlignment.h"

#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

struct GIFSizeSample;
namespace VideoEditorSizeEstimate {
struct SampledPicture;
}
class MediaFrameReader;
class UserDefaults;

// The document of one video editor window: the edited file, its preview player, the facts read
// from the movie and the edit itself, with undo and the record of unsaved changes. Main thread.
// Every edit publishes the fields it changed and then runs the change tracking: the camera paths
// follow the zoom segments, the unsaved flag is judged again and the size estimate recomputed.
class VideoEditorState : public QObject {
    Q_OBJECT
    Q_PROPERTY(MediaTime duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(QSizeF naturalSize READ naturalSize NOTIFY naturalSizeChanged)
    Q_PROPERTY(MediaTime trimStart READ trimStart NOTIFY trimStartChanged)
    Q_PROPERTY(MediaTime trimEnd READ trimEnd NOTIFY trimEndChanged)
    Q_PROPERTY(std::vector<ZoomSegment> zoomSegments READ zoomSegments NOTIFY zoomSegmentsChanged)
    Q_PROPERTY(std::vector<SpeedSegment> speedSegments READ speedSegments NOTIFY speedSegmentsChanged)
    Q_PROPERTY(std::optional<QUuid> selectedZoomId READ selectedZoomId NOTIFY selectedZoomIdChanged)
    Q_PROPERTY(std::optional<QUuid> selectedSpeedId READ selectedSpeedId NOTIFY selectedSpeedIdChanged)
    Q_PROPERTY(BackgroundStyle backgroundStyle READ backgroundStyle WRITE setBackgroundStyle NOTIFY
                   backgroundChanged)
    Q_PROPERTY(ExportSettings exportSettings READ exportSettings NOTIFY exportSettingsChanged)
    Q_PROPERTY(bool isZoomTrackVisible READ isZoomTrackVisible WRITE setZoomTrackVisible NOTIFY
                   isZoomTrackVisibleChanged)
    Q_PROPERTY(bool isSpeedTrackVisible READ isSpeedTrackVisible WRITE setSpeedTrackVisible NOTIFY
                   isSpeedTrackVisibleChanged)
    Q_PROPERTY(bool isVideoInfoSidebarVisible READ isVideoInfoSidebarVisible WRITE setVideoInfoSidebarVisible
                   NOTIFY isVideoInfoSidebarVisibleChanged)
    Q_PROPERTY(bool isLeftSidebarVisible READ isLeftSidebarVisible WRITE setLeftSidebarVisible NOTIFY
                   isLeftSidebarVisibleChanged)
    Q_PROPERTY(bool isRightSidebarVisible READ isRightSidebarVisible WRITE setRightSidebarVisible NOTIFY
                   isRightSidebarVisibleChanged)
    Q_PROPERTY(ImageAlignment backgroundAlignment READ backgroundAlignment WRITE setBackgroundAlignment NOTIFY
                   backgroundAlignmentChanged)
    Q_PROPERTY(AspectRatioOption backgroundAspectRatio READ backgroundAspectRatio WRITE
                   setBackgroundAspectRatio NOTIFY backgroundAspectRatioChanged)
    Q_PROPERTY(bool isExporting READ isExporting WRITE setExporting NOTIFY isExportingChanged)
    Q_PROPERTY(float exportProgress READ exportProgress WRITE setExportProgress NOTIFY exportProgressChanged)
    Q_PROPERTY(QString exportStatusMessage READ exportStatusMessage WRITE setExportStatusMessage NOTIFY
                   exportStatusMessageChanged)
    Q_PROPERTY(std::optional<QUrl> cloudURL READ cloudURL WRITE setCloudURL NOTIFY cloudURLChanged)
    Q_PROPERTY(std::optional<QString> cloudKey READ cloudKey WRITE setCloudKey NOTIFY cloudKeyChanged)
    Q_PROPERTY(std::optional<QUuid> quickAccessItemId READ quickAccessItemId WRITE setQuickAccessItemId NOTIFY
                   quickAccessItemIdChanged)
    Q_PROPERTY(bool isRenamingFile READ isRenamingFile WRITE setRenamingFile NOTIFY isRenamingFileChanged)
    Q_PROPERTY(int gifFrameCount READ gifFrameCount NOTIFY gifFrameCountChanged)
    Q_PROPERTY(double gifDuration READ gifDuration NOTIFY gifDurationChanged)
    Q_PROPERTY(bool isMuted READ isMuted WRITE setMuted NOTIFY isMutedChanged)
    Q_PROPERTY(double zoomTransitionDuration READ zoomTransitionDuration WRITE setZoomTransitionDuration
                   NOTIFY zoomTransitionDurationChanged)
    Q_PROPERTY(
        double backgroundPadding READ backgroundPadding WRITE setBackgroundPadding NOTIFY backgroundChanged)
    Q_PROPERTY(double backgroundShadowIntensity READ backgroundShadowIntensity WRITE
                   setBackgroundShadowIntensity NOTIFY backgroundChanged)
    Q_PROPERTY(double backgroundCornerRadius READ backgroundCornerRadius WRITE setBackgroundCornerRadius
                   NOTIFY backgroundChanged)
    Q_PROPERTY(qint64 estimatedFileSize READ estimatedFileSize NOTIFY estimatedFileSizeChanged)
    Q_PROPERTY(bool hasUnsavedChanges READ hasUnsavedChanges NOTIFY hasUnsavedChangesChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY undoStateChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY undoStateChanged)

public:
    struct Dependencies {
        QUrl url;
        std::optional<QUrl> originalURL;
        // The recording metadata stored for a file, if any (the metadata store's load).
        std::function<std::optional<RecordingMetadata>(const QUrl&)> loadRecordingMetadata;
        // The preview player of the chosen file.
        std::function<std::unique_ptr<VideoEditorPlayer>(const QUrl& assetURL)> makePlayer;
        UserDefaults* defaults = nullptr;
        // The wallpaper pictures of the canvas; the wallpaper service and image filters when not given.
        std::optional<VideoEditorBackgroundImages::Dependencies> backgroundImages;
        // The metadata store's move of a recording's association (the rename's).
        VideoEditorFileInfo::MoveMetadataAssociation moveMetadataAssociation;
        // The frame strip's frames; the movie module's reader when not given.
        MediaFrameReader* frameReader = nullptr;
    };

    explicit VideoEditorState(Dependencies deps, QObject* parent = nullptr);
    ~VideoEditorState() override;

    // --- files and facts
    QUrl sourceURL() const { return m_sourceURL; }
    QUrl originalURL() const { return m_originalURL; }
    // The file the player plays: the recording's kept multi-track audio source when it still exists.
    QUrl assetURL() const { return m_assetURL; }
    static QUrl editorAssetURL(const QUrl& url, const std::optional<RecordingMetadata>& metadata);
    bool isGIF() const;
    QString filename() const;
    QString fileExtension() const; // lower case
    QString resolutionString() const;
    QString aspectRatioString() const;
    QString fileSizeString() const;
    std::optional<QDateTime> fileCreationDate() const;
    std::optional<QDateTime> fileModificationDate() const;
    // Renames the edited file in its folder; the original follows when it was the same file.
    std::expected<void, VideoEditorFileInfo::RenameError> renameFile(const QString& newName);
    // Shows the file selected in the file manager; false when none could be asked.
    bool openInFileManager() const;
    MediaTime duration() const { return m_timeline.duration(); }
    QSizeF naturalSize() const { return m_naturalSize; }
    const std::vector<VideoEditorAudioTrackRole>& audioTrackRoles() const { return m_audioTrackRoles; }
    const std::optional<RecordingMetadata>& recordingMetadata() const { return m_recordingMetadata; }
    // One frame of the movie, as the arrow keys step: the capture rate's where the recording's
    // metadata gives it (a still screen's frames come seconds apart), else the file's shortest
    // frame, else 1/30 s; never below 1/240 s or above 1 s.
    double frameDurationSeconds() const;
    bool hasMouseTrackingData() const;
    // Reads the file's facts on a worker and puts them in (the whole range kept, the snapshot
    // taken again), with the recording metadata and the camera paths; a GIF gets its size, frame
    // count and length and loses metadata and paths. A file that cannot be read is logged.
    QCoro::Task<> loadMetadata();
    // The strip of small frames across the whole movie, taken once the facts are loaded; a GIF
    // or a movie without length gets none. The strip is replaced whole when a run ends.
    QCoro::Task<> extractFrames();
    const std::vector<QImage>& frameThumbnails() const { return m_frameThumbnails; }
    bool isExtractingFrames() const { return m_isExtractingFrames; }
    // Loading: the facts, the whole range kept and the snapshot taken again; not an edit.
    void setMediaFacts(MediaTime duration, QSizeF naturalSize, std::vector<VideoEditorAudioTrackRole> roles);

    VideoEditorPlayer& player() { return *m_player; }
    VideoEditorPlaybackState& playbackState() { return m_playbackState; }
    VideoEditorPlayback& playback() { return *m_playback; }
    const VideoEditorTimeline& timeline() const { return m_timeline; }

    // --- trim, zoom and speed edits (each publishes and tracks what it changed)
    MediaTime trimStart() const { return m_timeline.trimStart(); }
    MediaTime trimEnd() const { return m_timeline.trimEnd(); }
    void setTrimStart(MediaTime time, bool recordUndo);
    void setTrimEnd(MediaTime time, bool recordUndo);
    const std::vector<ZoomSegment>& zoomSegments() const { return m_timeline.zoomSegments(); }
    std::optional<QUuid> selectedZoomId() const { return m_timeline.selectedZoomId(); }
    std::optional<ZoomSegment> selectedZoomSegment() const { return m_timeline.selectedZoomSegment(); }
    QUuid addZoom(double time);
    void updateZoom(const QUuid& id, const VideoEditorTimeline::ZoomChange& change);
    void removeZoom(const QUuid& id);
    void toggleZoomEnabled(const QUuid& id);
    void setZoomMode(const QUuid& id, ZoomType type);
    void openZoomConfiguration(const QUuid& id);
    // Selection only (nil deselects); not an edit.
    void selectZoom(std::optional<QUuid> id);
    // One undo step that brings the whole list back.
    void removeAllZooms();
    bool isAutoZoomActiveAtCurrentTime() const;
    VideoEditorCameraState cameraState(double time,
                                       std::optional<double> transitionDuration = std::nullopt) const;
    const VideoEditorAutoFocusEngine::CameraPaths& autoFocusPaths() const { return m_paths.paths(); }
    const std::vector<SpeedSegment>& speedSegments() const { return m_timeline.speedSegments(); }
    std::optional<QUuid> selectedSpeedId() const { return m_timeline.selectedSpeedId(); }
    std::optional<SpeedSegment> selectedSpeedSegment() const { return m_timeline.selectedSpeedSegment(); }
    std::optional<QUuid> addSpeed(double lower, double upper, double rate);
    void updateSpeed(const QUuid& id, std::optional<double> rate, std::optional<double> startTime,
                     std::optional<double> duration);
    void toggleSpeedEnabled(const QUuid& id);
    void removeSpeed(const QUuid& id);
    // One undo step that brings the whole list back.
    void removeAllSpeeds();
    // Segments given back at once (a draft): one publication and one undo step for any number.
    void addSegments(const std::vector<ZoomSegment>& zooms, const std::vector<SpeedSegment>& speeds);
    void selectSpeed(std::optional<QUuid> id);
    // Of the selected zoom and speed blocks, the one selected last (what Delete removes).
    std::optional<VideoEditorTimeline::BlockRef> lastSelectedBlock() const {
        return m_timeline.lastSelectedBlock();
    }
    // Folds the edits of one gesture into one undo step; the step appears (and is announced) at the end.
    void beginUndoGroup() { m_history.beginGroup(); }
    void endUndoGroup();
    void undo();
    void redo();
    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }

    // --- mute, background, layout
    bool isMuted() const { return m_isMuted; }
    void setMuted(bool muted); // an undo step
    const BackgroundStyle& backgroundStyle() const { return m_backgroundStyle; }
    // The canvas pictures of a wallpaper or blurred style, for the preview.
    const VideoEditorBackgroundImages& backgroundImages() const { return *m_backgroundImages; }
    double backgroundPadding() const { return m_backgroundPadding; }
    double backgroundShadowIntensity() const { return m_backgroundShadowIntensity; }
    double backgroundCornerRadius() const { return m_backgroundCornerRadius; }
    // Each an undo step of the background.
    void setBackgroundStyle(const BackgroundStyle& style);
    void setBackgroundPadding(double padding);
    void setBackgroundShadowIntensity(double intensity);
    void setBackgroundCornerRadius(double radius);
    // The style and the padding together, as one undo step.
    void setBackground(const BackgroundStyle& style, double padding);
    // Plain published fields: the views and the window write them; none is an edit.
    bool isZoomTrackVisible() const { return m_isZoomTrackVisible; }
    void setZoomTrackVisible(bool v) {
        assign(m_isZoomTrackVisible, v, &VideoEditorState::isZoomTrackVisibleChanged);
    }
    bool isSpeedTrackVisible() const { return m_isSpeedTrackVisible; }
    void setSpeedTrackVisible(bool v) {
        assign(m_isSpeedTrackVisible, v, &VideoEditorState::isSpeedTrackVisibleChanged);
    }
    bool isVideoInfoSidebarVisible() const { return m_isVideoInfoSidebarVisible; }
    void setVideoInfoSidebarVisible(bool v) {
        assign(m_isVideoInfoSidebarVisible, v, &VideoEditorState::isVideoInfoSidebarVisibleChanged);
    }
    bool isLeftSidebarVisible() const { return m_isLeftSidebarVisible; }
    void setLeftSidebarVisible(bool v) {
        assign(m_isLeftSidebarVisible, v, &VideoEditorState::isLeftSidebarVisibleChanged);
    }
    bool isRightSidebarVisible() const { return m_isRightSidebarVisible; }
    void setRightSidebarVisible(bool v) {
        assign(m_isRightSidebarVisible, v, &VideoEditorState::isRightSidebarVisibleChanged);
    }
    ImageAlignment backgroundAlignment() const { return m_backgroundAlignment; }
    void setBackgroundAlignment(ImageAlignment a) {
        assign(m_backgroundAlignment, a, &VideoEditorState::backgroundAlignmentChanged);
    }
    AspectRatioOption backgroundAspectRatio() const { return m_backgroundAspectRatio; }
    void setBackgroundAspectRatio(AspectRatioOption r) {
        assign(m_backgroundAspectRatio, r, &VideoEditorState::backgroundAspectRatioChanged);
    }
    bool isExporting() const { return m_isExporting; }
    void setExporting(bool v) { assign(m_isExporting, v, &VideoEditorState::isExportingChanged); }
    float exportProgress() const { return m_exportProgress; }
    void setExportProgress(float p) { assign(m_exportProgress, p, &VideoEditorState::exportProgressChanged); }
    QString exportStatusMessage() const { return m_exportStatusMessage; }
    void setExportStatusMessage(const QString& m) {
        assign(m_exportStatusMessage, m, &VideoEditorState::exportStatusMessageChanged);
    }
    std::optional<QUrl> cloudURL() const { return m_cloudURL; }
    void setCloudURL(const std::optional<QUrl>& u) {
        assign(m_cloudURL, u, &VideoEditorState::cloudURLChanged);
    }
    std::optional<QString> cloudKey() const { return m_cloudKey; }
    void setCloudKey(const std::optional<QString>& k) {
        assign(m_cloudKey, k, &VideoEditorState::cloudKeyChanged);
    }
    std::optional<QUuid> quickAccessItemId() const { return m_quickAccessItemId; }
    void setQuickAccessItemId(std::optional<QUuid> id) {
        assign(m_quickAccessItemId, id, &VideoEditorState::quickAccessItemIdChanged);
    }
    bool isRenamingFile() const { return m_isRenamingFile; }
    void setRenamingFile(bool v) { assign(m_isRenamingFile, v, &VideoEditorState::isRenamingFileChanged); }
    int gifFrameCount() const { return m_gifFrameCount; }
    double gifDuration() const { return m_gifDuration; }
    // Loading a GIF: its frame count and length.
    void setGifFacts(int frameCount, double duration) {
        assign(m_gifFrameCount, frameCount, &VideoEditorState::gifFrameCountChanged);
        assign(m_gifDuration, duration, &VideoEditorState::gifDurationChanged);
    }
    double zoomTransitionDuration() const { return m_zoomTransitionDuration; }
    // Stored clamped to 0.15...0.75 s (a value within 0.0001 of the clamp is kept) and written to the
    // defaults.
    void setZoomTransitionDuration(double seconds);

    // --- export choices and unsaved changes
    const ExportSettings& exportSettings() const { return m_exportSettings; }
    // The preview follows the audio mode (muted for mute, the per-track gains for custom).
    void updateExportSettings(const ExportSettings& settings);
    qint64 estimatedFileSize() const { return m_estimatedFileSize; }
    // What the estimate is set against by the panel's "smaller" hint (0 when unknown), published
    // with it: a GIF's own file, a movie's export at its own size.
    qint64 estimateBaseline() const { return m_estimateBaseline; }
    // From a request until its result is in: the estimate shown is of earlier choices.
    bool isEstimating() const { return m_isEstimating; }
    // Asks for a new estimate: requests coalesce until none has come for `estimateRestMs` (a
    // drag writes up to 30 a second, each once sampled and encoded pictures anew), then one
    // starts off the main thread, once the frame strip is done (its decoder and the sample's
    // encoder held at once were the opening's peak of memory); only the newest request's result
    // is kept.
    void recalculateEstimatedFileSize();
    static constexpr int estimateRestMs = 250;
    // Every value an export of the document as it stands reads, the zooms and camera paths already
    // on the output's timeline.
    VideoEditorExporter::Job exportJob() const;
    // The same job for a save, which also logs a recording path made at another capture size.
    VideoEditorExporter::Job exportJobForSave() const;
    // The picture size that export writes (a GIF's resize has no background), for the panels.
    QSize exportPictureSize() const;
    bool hasUnsavedChanges() const { return m_hasUnsavedChanges; }
    // The edits were saved, or dropped on purpose (markedAsSaved).
    void markAsSaved();

Q_SIGNALS:
    void sourceURLChanged(); // a rename
    void durationChanged();
    void naturalSizeChanged();
    void trimStartChanged();
    void trimEndChanged();
    void zoomSegmentsChanged();
    void selectedZoomIdChanged();
    void speedSegmentsChanged();
    void selectedSpeedIdChanged();
    void autoFocusPathsChanged();
    void isMutedChanged();
    void zoomTransitionDurationChanged();
    void backgroundChanged();
    void isZoomTrackVisibleChanged();
    void isSpeedTrackVisibleChanged();
    void isVideoInfoSidebarVisibleChanged();
    void isLeftSidebarVisibleChanged();
    void isRightSidebarVisibleChanged();
    void backgroundAlignmentChanged();
    void backgroundAspectRatioChanged();
    void isExportingChanged();
    void exportProgressChanged();
    void exportStatusMessageChanged();
    void cloudURLChanged();
    void cloudKeyChanged();
    void quickAccessItemIdChanged();
    void isRenamingFileChanged();
    void gifFrameCountChanged();
    void gifDurationChanged();
    void frameThumbnailsChanged();
    void isExtractingFramesChanged();
    void exportSettingsChanged();
    void estimatedFileSizeChanged();
    void hasUnsavedChangesChanged();
    void markedAsSaved();
    void undoStateChanged();

private:
    template <typename T> void assign(T& field, const T& value, void (VideoEditorState::*changed)()) {
        if (field == value)
            return;
        field = value;
        Q_EMIT(this->*changed)();
    }
    // What an edit may change, compared before and after it.
    struct Facts {
        VideoEditorSnapshot saved;
        std::optional<QUuid> selectedZoomId, selectedSpeedId;
        bool canUndo = false, canRedo = false;
    };
    Facts facts() const;
    // Announces what an edit changed, then runs the change tracking.
    void publish(const Facts& before);
    template <typename F> auto edit(F&& change) {
        const Facts before = facts();
        if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
            change();
            publish(before);
        } else {
            auto result = change();
            publish(before);
            return result;
        }
    }
    VideoEditorSnapshot snapshot() const;
    void evaluateUnsavedChanges();
    void applyBackground(const BackgroundStyle& style, double padding, double shadow, double corner,
                         bool record);
    void syncPlayerAudioWithExportSettings();
    // Paths for the current zoom segments; no cursor sample after the movie's end, once that is known.
    void rebuildAutoFocusPaths();
    void startSizeEstimate(); // the estimate of the document as it stands, on a worker
    std::optional<RecordingMetadata> lookUpMetadata(const Dependencies& deps) const;
    void loadRecordingMetadata();

    Dependencies m_deps;
    QUrl m_sourceURL, m_originalURL, m_assetURL;
    std::unique_ptr<VideoEditorPlayer> m_player;
    VideoEditorPlaybackState m_playbackState;
    VideoEditorUndoHistory m_history;
    VideoEditorTimeline m_timeline{m_history};
    std::unique_ptr<VideoEditorPlayback> m_playback;
    std::unique_ptr<VideoEditorBackgroundImages> m_backgroundImages;
    AutoFocusPathCache m_paths;
    std::optional<RecordingMetadata> m_recordingMetadata;
    QSizeF m_naturalSize{0, 0};
    std::vector<VideoEditorAudioTrackRole> m_audioTrackRoles;
    bool m_isMuted = false;
    BackgroundStyle m_backgroundStyle;
    double m_backgroundPadding = 0, m_backgroundShadowIntensity = 0, m_backgroundCornerRadius = 0;
    VideoEditorDocumentEdits m_documentEdits{m_history,
                                             m_timeline,
                                             {m_isMuted, m_backgroundStyle, m_backgroundPadding,
                                              m_backgroundShadowIntensity, m_backgroundCornerRadius}};
    bool m_isZoomTrackVisible = true, m_isSpeedTrackVisible = true;
    bool m_isVideoInfoSidebarVisible = false, m_isLeftSidebarVisible = false, m_isRightSidebarVisible = false;
    ImageAlignment m_backgroundAlignment = ImageAlignment::center;
    AspectRatioOption m_backgroundAspectRatio = AspectRatioOption::automatic;
    bool m_isExporting = false;
    float m_exportProgress = 0;
    QString m_exportStatusMessage = QStringLiteral("Preparing...");
    std::optional<QUrl> m_cloudURL;
    std::optional<QString> m_cloudKey;
    std::optional<QUuid> m_quickAccessItemId;
    bool m_isRenamingFile = false;
    std::vector<QImage> m_frameThumbnails;
    bool m_isExtractingFrames = false;
    int m_gifFrameCount = 0;
    double m_gifDuration = 0;
    double m_zoomTransitionDuration = 0.4;
    ExportSettings m_exportSettings;
    qint64 m_estimatedFileSize = 0;
    qint64 m_estimateBaseline = 0;
    bool m_isEstimating = false;
    QTimer m_estimateRest;                            // the requests' rest before an estimate starts
    bool m_estimateAfterStrip = false;                // one waits for the frame strip
    std::shared_ptr<const GIFSizeSample> m_gifSample; // a GIF's frames for its size estimates
    // A movie's sampled pictures for its size estimates.
    std::shared_ptr<const std::vector<VideoEditorSizeEstimate::SampledPicture>> m_pictureSamples;
    // The newest request, shared with the workers so a GIF's superseded sample stops early.
    std::shared_ptr<std::atomic<quint64>> m_estimateGeneration = std::make_shared<std::atomic<quint64>>(0);
    bool m_hasUnsavedChanges = false;
    bool m_factsLoaded = false;
    double m_mediaFrameSeconds = 0; // the file's own, 0 until loaded
    VideoEditorSnapshot m_saved;
};

#pragma once

#include "MicrophoneAudioCapturer.h"
#include "Platform/Media/MovieWriter.h"
#include "Platform/ScreenCapture/ScreenCaptureBackend.h"
#include "RecordingAudioLevelMeter.h"
#include "RecordingEncodingSettings.h"
#include "RecordingHealthMonitor.h"
#include "RecordingMetadata.h"
#include "RecordingMouseTracker.h"
#include "RecordingPreparation.h"
#include "RecordingSession.h"
#include "RecordingStopPipeline.h"
#include "Services/Capture/CaptureOutputNaming.h"
#include "Services/Capture/RecordingState.h"

#include <QCoroTask>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class AudioCapture;
class AudioCaptureStream;
class RecordingFrameStream;
class TempCaptureManager;
class UserDefaults;

struct RecordingError {
    enum class Kind {
        setupFailed,
        writeFailed,
        permissionDenied,
        microphonePermissionDenied,
        cameraPermissionDenied,
        noDisplayFound,
        cancelled,
        alreadyActive
    };
    Kind kind = Kind::setupFailed;
    QString message; // setupFailed and writeFailed

    QString localizedDescription() const;
    bool operator==(const RecordingError&) const = default;
};

// `displayRemoved`: the monitor recorded went away (unplugged, switched off).
enum class RecordingInterruption {
    insufficientStorage,
    deviceFailure,
    captureFailed,
    stoppedBySystem,
    displayRemoved
};

// The window recorded instead of an area: its number and frame (global points, bottom-left origin).
struct RecordingWindowTarget {
    quint32 windowID = 0;
    QRectF frame;
};

struct RecordingPrepareRequest {
    QRectF rect; // global points, origin at the bottom left of the primary monitor
    std::optional<RecordingWindowTarget> windowTarget;
    VideoFormat format = VideoFormat::mp4;
    VideoQuality quality = VideoQuality::high;
    int fps = 30;
    bool captureSystemAudio = true;
    bool captureMicrophone = false;
    std::optional<QString> microphoneDeviceID;
    bool showCursor = true;
    QUrl saveDirectory;
    std::optional<QUrl> processingDirectory;
    std::optional<QString> fileName;
    bool excludeDesktopIcons = false;
    bool excludeDesktopWidgets = false;
    bool excludeOwnApplication = true;
    std::vector<quint32> excludedWindowIDs;
    CaptureContext context;
};

// The one screen recorder: prepares a recording of an area, streams the screen (and the system
// audio and the microphone) into the movie writer through its session, pauses without gaps and
// at stop moves the movie into the save folder. Lives on the main thread.
class ScreenRecordingManager : public QObject, public MicrophoneAudioCapturerDelegate {
    Q_OBJECT
public:
    using CaptureGeometry = RecordingPreparation::CaptureGeometry;

    struct Dependencies {
        ScreenCaptureBackend* backend = nullptr;
        AudioCapture* audio = nullptr;              // absent: no sound is recorded
        TempCaptureManager* tempCaptures = nullptr; // the recovery folder and processing clean-up
        UserDefaults* defaults = nullptr;           // the naming template
        std::function<int64_t()> clock;             // monotonic microseconds; default steady clock
        std::function<std::expected<std::shared_ptr<MovieWriter>, MediaError>(const MovieWriterSettings&)>
            makeWriter; // default MovieWriter::create
        // Installs the pointer-motion monitor of the cursor sampler; absent: the timer alone samples.
        std::function<RecordingMouseTracker::MonitorToken(std::function<void()>)> installPointerMonitor;
        std::function<void(RecordingMouseTracker::MonitorToken)> removePointerMonitor;
        // The pointer in root coordinates; default QCursor::pos().
        std::function<QPoint()> pointerPosition;
        // The microphone capturer's sessions; absent: the sound server's, over `audio`.
        std::shared_ptr<MicrophoneCaptureSessionFactory> microphoneSessionFactory;
        bool storesMetadata = true;
        QString x264Preset = QStringLiteral("veryfast");
        int encoderThreads = 0;
    };

    explicit ScreenRecordingManager(Dependencies deps, QObject* parent = nullptr);
    ~ScreenRecordingManager() override;

    RecordingState state() const { return m_state; }
    int elapsedSeconds() const { return m_elapsedSeconds; }
    std::optional<RecordingError> error() const { return m_error; }
    QString formattedDuration() const;
    static QString formattedDuration(int seconds);
    bool isRecording() const { return m_state == RecordingState::recording; }
    bool isPaused() const { return m_state == RecordingState::paused; }
    bool isActive() const { return m_state != RecordingState::idle; }
    QRectF recordingRect() const { return m_recordingRect; }
    int fps() const { return m_fps; }
    std::optional<QUrl> outputURL() const { return m_outputURL; }
    std::optional<QUrl> finalOutputURL() const { return m_finalOutputURL; }
    RecordingSession& session() { return m_session; }
    RecordingAudioLevelMeter& audioLevelMeter() { return m_audioLevelMeter; }
    RecordingMouseTracker* mouseTracker() { return m_mouseTracker.get(); }
    MicrophoneAudioCapturer* microphoneCapturer() { return m_microphoneCapturer.get(); }

    std::function<void(RecordingInterruption)> onInterruption;

    // Steps of the stop pipeline's audio handling, public for their tests.
    struct RecordingAudioNormalizationResult {
        std::optional<QUrl> outputURL;
        std::optional<QUrl> audioSourceURL;
    };
    QCoro::Task<RecordingAudioNormalizationResult>
    normalizeRecordingAudioForCompatibilityIfNeeded(std::optional<QUrl> writerURL);
    static std::optional<QUrl> storeRecordingAudioSourceIfNeeded(const std::optional<QUrl>& temporaryCopy);
    // The stored copy's audio tracks by ascending track id, paired with `roles` in order; empty
    // when the counts differ.
    static std::vector<RecordingAudioSourceTrack>
    recordingAudioSourceTracks(const std::optional<QUrl>& audioSource,
                               const std::vector<RecordingAudioSourceTrackRole>& roles);
    static void deleteStoredRecordingAudioSourceIfUnused(const std::optional<QUrl>& audioSource);
    static bool sameFilePath(const QUrl& a, const QUrl& b);

    std::expected<void, RecordingError> prepareRecording(const RecordingPrepareRequest& request);
    std::expected<void, RecordingError> startRecording();
    void pauseRecording();
    void resumeRecording();
    void togglePause();
    QCoro::Task<std::optional<QUrl>> stopRecording();
    void cancelRecording();

    void addExceptedWindow(quint32 windowID);
    void addRuntimeExcludedWindow(quint32 windowID);
    void removeRuntimeExcludedWindow(quint32 windowID);

    // The microphone's buffers, on the capturer's data queue.
    void microphoneCapturer(MicrophoneAudioCapturer& capturer, const RecordingAudioSample& buffer) override;

    // Seconds recorded so far on the monotonic clock, pauses excluded (tests drive ticks directly).
    void updateElapsedTime();

Q_SIGNALS:
    void stateChanged(RecordingState state);
    void elapsedSecondsChanged(int seconds);
    void errorChanged();

private:
    std::expected<void, RecordingError> setupAssetWriter(int width, int height);
    std::expected<void, RecordingError> setupStream(const CaptureDisplay& display,
                                                    const CaptureGeometry& geometry,
                                                    const ShareableContent& content);
    ContentFilter makeContentFilter(const CaptureDisplay& display, const ShareableContent& content);
    void refreshStreamFilter();
    // With `endMicros` the stream still handles its deadlines up to then.
    void teardownStream(std::optional<int64_t> endMicros = std::nullopt);
    void stopAudio();
    void cleanup();
    void cleanupRecordingProcessingDirectoryIfNeeded();
    void armInterruptionMonitoring();
    void disarmInterruptionMonitoring();
    void checkRecordingHealth();
    // Warns once when the stream and the writer lose more than a tenth of the frames between checks.
    void checkLostFrames();
    void reportInterruption(RecordingInterruption interruption, const QString& reason);
    void setState(RecordingState state);
    void setElapsedSeconds(int seconds);
    void setError(std::optional<RecordingError> error);
    int64_t now() const;

    Dependencies m_deps;
    RecordingState m_state = RecordingState::idle;
    int m_elapsedSeconds = 0;
    std::optional<RecordingError> m_error;
    std::unique_ptr<RecordingFrameStream> m_stream;
    RecordingSession m_session;
    RecordingAudioLevelMeter m_audioLevelMeter;
    std::unique_ptr<RecordingMouseTracker> m_mouseTracker;
    std::unique_ptr<AudioCaptureStream> m_systemAudio;
    std::unique_ptr<MicrophoneAudioCapturer> m_microphoneCapturer; // goes before the session it feeds
    std::vector<std::shared_ptr<void>> m_deviceObservers;
    RecordingHealthMonitor m_health;
    // Frame deadlines the stream could not grab in time (a slow grab, every buffer out): lost
    // frames the writer never saw, kept when the stream goes at the stop.
    int64_t m_missedFrames = 0;
    RecordingStageTimes m_stageTimes;
    QTimer m_timer;
    std::optional<int64_t> m_startTime;
    int64_t m_pausedDuration = 0;
    std::optional<int64_t> m_pauseStartTime;
    QRectF m_recordingRect;
    VideoFormat m_videoFormat = VideoFormat::mp4;
    VideoQuality m_videoQuality = VideoQuality::high;
    int m_fps = 30;
    bool m_captureSystemAudio = true;
    bool m_captureMicrophone = false;
    std::optional<QString> m_microphoneDeviceID;
    bool m_showCursorInRecording = true;
    bool m_excludeOwnApplicationFromCapture = true;
    bool m_excludeDesktopIconsFromCapture = false;
    bool m_excludeDesktopWidgetsFromCapture = false;
    std::optional<RecordingWindowTarget> m_captureWindowTarget;
    QSet<quint32> m_excludedWindowIDs;
    QSet<quint32> m_exceptedWindowIDs;
    std::optional<QUrl> m_outputURL;
    std::optional<QUrl> m_finalOutputURL;
    std::optional<QUrl> m_recordingProcessingDirectory;
    bool m_shouldPreserveProcessingOutputOnCleanup = false;
    std::optional<CaptureDisplay> m_display;
};

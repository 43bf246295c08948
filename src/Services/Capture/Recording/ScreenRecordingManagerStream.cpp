// The recorder's writer and screen stream: set up at preparation, torn down at the stop.

#include "Platform/Audio/AudioCapture.h"
#include "Platform/ScreenCapture/RecordingFrameStream.h"
#include "RecorderLog.h"
#include "ScreenRecordingManager.h"
#include "Shared/Localization/ModuleFailureText.h"
#include "Shared/Localization/Texts/Recording.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

// Opens a movie writer for m_outputURL and hands it to the session together with the expected
// picture size and the audio track numbers. The session is touched only after a writer has opened,
// so an error return leaves it as it was.
std::expected<void, RecordingError> ScreenRecordingManager::setupAssetWriter(int width, int height) {
    if (!m_outputURL) {
        logErrorMessage(kRecorderLog, QStringLiteral("Asset writer setup failed: missing output URL"));
        return std::unexpected(
            RecordingError{RecordingError::Kind::setupFailed, L10n::Recording::noOutputURL()});
    }
    const QString path = m_outputURL->toLocalFile();
    // A file that cannot be removed is only logged; whether the path can be written is left for
    // opening the writer to find out.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        logErrorMessage(kRecorderLog, QStringLiteral("Failed to remove existing recording output"),
                        LogContext{{QStringLiteral("file"), QFileInfo(path).fileName()}});
    MovieWriterSettings s;
    s.path = path;
    s.container = VideoFormats::fileType(m_videoFormat);
    s.frameSize = QSize(width, height);
    s.fps = m_fps;
    s.videoQueueDepth = RecordingPreparation::writerQueueDepth(m_fps, width, height);
    s.x264Preset = m_deps.x264Preset;
    // A grabbed picture that repeats the one before is held as an unchanged screen is.
    s.repeatedPictureHeldMicros = RecordingFrameStream::kLongestStill;
    s.threads = m_deps.encoderThreads;
    // Counts the enabled sources: none gives 0, both give 2. The count has to agree with the track
    // numbers handed to the session at the end of this method.
    s.audioTracks = int(m_captureSystemAudio) + int(m_captureMicrophone);
    s.audioBitrate = RecordingAudioEncodingSettings::makeSystemAudioSettings().bitrate;
    VideoCodec codec = RecordingVideoEncodingSettings::preferredCodec(m_videoFormat, m_videoQuality);
    const QString outputSize = QStringLiteral("%1x%2").arg(width).arg(height);
    std::shared_ptr<MovieWriter> writer;
    // Runs at most twice: the codec can change only from HEVC to H.264, and a failure with H.264
    // returns. Bitrate and profile are worked out again in each round because both depend on the
    // codec.
    for (;;) {
        const int64_t bitrate =
            RecordingVideoEncodingSettings::calculatedBitrate(width, height, m_fps, m_videoQuality, codec);
        const RecordingVideoSettings video =
            RecordingVideoEncodingSettings::make(width, height, m_fps, m_videoQuality, codec, bitrate);
        s.codec = video.codec;
        s.bitrate = video.averageBitrate;
        // Settings that name no profile get high, since the writer's field is not optional.
        s.profile = video.profileLevel.value_or(MovieWriterSettings::Profile::high);
        // Making the writer and starting it count as one attempt. When making it fails,
        // startWriting() is not called and the making error is carried on in its place.
        auto made = m_deps.makeWriter(s);
        std::expected<void, MediaError> opened =
            made ? (*made)->startWriting() : std::expected<void, MediaError>(std::unexpected(made.error()));
        if (opened) {
            // Moved out only once it has opened. A writer that failed stays in made, which ends
            // with this round, before the next attempt opens the same path.
            writer = std::move(*made);
            logInfo(kRecorderLog, QStringLiteral("Video encoding settings"),
                    LogContext{{QStringLiteral("codec"), RecordingVideoEncodingSettings::codecLabel(codec)},
                               {QStringLiteral("qualityPreset"), VideoQualities::rawValue(m_videoQuality)},
                               {QStringLiteral("bitrateBps"), QString::number(bitrate)},
                               {QStringLiteral("fps"), QString::number(m_fps)},
                               {QStringLiteral("outputSize"), outputSize}});
            break;
        }
        // HEVC may be missing on this machine while H.264 works, so its failure is a warning and
        // not yet an error.
        if (codec == VideoCodec::hevc) {
            logWarning(kRecorderLog, QStringLiteral("HEVC writer input unavailable; falling back to H.264"),
                       LogContext{{QStringLiteral("outputSize"), outputSize},
                                  {QStringLiteral("format"), VideoFormats::rawValue(m_videoFormat)}});
            codec = VideoCodec::h264;
            continue;
        }
        logErrorMessage(kRecorderLog, QStringLiteral("Cannot add recording video writer input"),
                        LogContext{{QStringLiteral("outputSize"), outputSize},
                                   {QStringLiteral("format"), VideoFormats::rawValue(m_videoFormat)},
                                   {QStringLiteral("reason"), opened.error().message}});
        // Without the movie module no writer can be made: the person hears what is missing.
        return std::unexpected(
            RecordingError{RecordingError::Kind::setupFailed,
                           ModuleFailureText::describeOr(opened.error().message,
                                                         L10n::Recording::cannotAddVideoWriterInput())});
    }
    m_session.setAssetWriter(std::move(writer));
    m_session.configureExpectedVideoDimensions(width, height);
    // Numbers are given out only to enabled sources, as the increment runs only in the chosen
    // branch. With both on, system audio is track 0 and the microphone track 1; with the
    // microphone alone, it is track 0.
    int track = 0;
    m_session.setAudioInput(m_captureSystemAudio ? std::optional(track++) : std::nullopt);
    m_session.setMicrophoneInput(m_captureMicrophone ? std::optional(track++) : std::nullopt);
    return {};
}

// Builds the screen stream, the system audio stream and the microphone capturer, and wires their
// callbacks to the session and the level meter. Only system audio is started here. An error return
// leaves the members built so far in place.
std::expected<void, RecordingError> ScreenRecordingManager::setupStream(const CaptureDisplay& display,
                                                                        const CaptureGeometry& geometry,
                                                                        const ShareableContent& content) {
    StreamConfiguration configuration;
    // 60 fps and above get a queue of 8 frames, slower recordings 5.
    configuration.queueDepth = m_fps >= 60 ? 8 : 5;
    configuration.width = geometry.outputWidth;
    configuration.height = geometry.outputHeight;
    // Seconds between frames: 30 fps gives about 0.033. m_fps must not be zero.
    configuration.minimumFrameInterval = 1.0 / m_fps;
    configuration.showsCursor = m_showCursorInRecording;
    configuration.sourceRect = geometry.sourceRect;
    m_stream = std::make_unique<RecordingFrameStream>(*m_deps.backend, makeContentFilter(display, content),
                                                      configuration, m_fps);
    // Plain pointers to members of this manager, and below to the stream itself: the callbacks
    // must not run once the manager or the stream is gone.
    RecordingSession* session = &m_session;
    RecordingAudioLevelMeter* meter = &m_audioLevelMeter;
    // Guards the one callback that is queued and may therefore arrive after the manager's
    // destruction.
    QPointer<ScreenRecordingManager> self(this);
    RecordingFrameStream* stream = m_stream.get();
    // Finds out whether the writer took the picture by comparing the appended count before and
    // after. If it stays at 120 while the session is capturing, the picture was refused: the next
    // frame is forced and false is returned. While the session is not capturing, an unchanged
    // count is normal and the answer is true.
    m_stream->onFrame = [session, stream](const RecordingStreamFrame& frame) {
        const int64_t appended = session->videoWriteStats().videoFramesAppended;
        session->appendVideoSample({RecordingVideoSample::Status::complete, frame.image, frame.timeMicros});
        // A changed picture the writer could not take must not leave an older one in the movie.
        if (session->isCapturing() && session->videoWriteStats().videoFramesAppended == appended) {
            stream->forceNextFrame();
            return false;
        }
        return true;
    };
    // Copied, because display is the caller's reference and the callback outlives this call.
    const quint32 displayID = display.displayID;
    // Logs at once on the thread that reports the error; deciding on the cause and reporting it
    // are left to the application's thread.
    m_stream->onStopWithError = [self, displayID](const QString& description) {
        DiagnosticLogger::shared().logError(kRecorderLog,
                                            DiagnosticError(QStringLiteral("stream"), 0, description),
                                            QStringLiteral("Screen recording stream stopped unexpectedly"));
        const RecordingInterruption interruption =
            RecordingInterruptions::forStreamError({RecordingFailureCause::streamDomain, 0, nullptr});
        // The context is qApp and not the manager, so the lambda runs even after the manager is
        // gone, hence the null check inside. Being queued, it also lets the stream's callback
        // return before the interruption is handled.
        QMetaObject::invokeMethod(
            qApp,
            [self, interruption, displayID] {
                if (!self)
                    return;
                // A stream whose monitor went away stopped for that, not for a device failure.
                const auto displays = self->m_deps.backend->displays();
                // Only the ID is compared, so a monitor that merely moved or changed size is still
                // present. An empty display list counts as gone.
                const bool gone =
                    std::none_of(displays.begin(), displays.end(),
                                 [&](const CaptureDisplay& d) { return d.displayID == displayID; });
                self->reportInterruption(gone ? RecordingInterruption::displayRemoved : interruption,
                                         gone ? QStringLiteral("display removed")
                                              : QStringLiteral("stream stopped"));
            },
            Qt::QueuedConnection);
    };

    // Collected for the configuration log entry only: audio comes first when system sound is on,
    // giving audio+screen.
    QStringList outputTypes{QStringLiteral("screen")};
    if (m_captureSystemAudio) {
        auto audio = m_deps.audio->systemAudioStream();
        if (!audio) {
            logErrorMessage(kRecorderLog, QStringLiteral("Cannot add system audio writer input"),
                            LogContext{{QStringLiteral("reason"), audio.error()}});
            return std::unexpected(RecordingError{RecordingError::Kind::setupFailed,
                                                  L10n::Recording::cannotAddSystemAudioWriterInput()});
        }
        m_systemAudio = std::move(*audio);
        // Set before start() below, so the first chunk already has a receiver. Each chunk goes to
        // the session and to the meter, and the meter is fed even while the session drops the
        // sound.
        m_systemAudio->onChunk = [session, meter](const AudioCaptureChunk& chunk) {
            RecordingAudioSample sample;
            sample.timeMicros = chunk.timeMicros;
            // Copies the samples, so the sample handed to the session does not depend on the
            // chunk's buffer.
            sample.samples.assign(chunk.samples.begin(), chunk.samples.end());
            sample.sampleRate = chunk.sampleRate;
            sample.channels = chunk.channels;
            session->appendAudioSample(sample);
            meter->ingest(chunk.samples, AudioLevelSource::system);
        };
        outputTypes.prepend(QStringLiteral("audio"));
    }
    if (m_captureMicrophone) {
        // Built here, started with the recording: it records through a session of its own.
        auto factory = m_deps.microphoneSessionFactory
                           ? m_deps.microphoneSessionFactory
                           : std::make_shared<AudioCaptureMicrophoneSessionFactory>(*m_deps.audio);
        m_microphoneCapturer =
            std::make_unique<MicrophoneAudioCapturer>(m_microphoneDeviceID, std::move(factory));
        // Buffers come back through microphoneCapturer() below, so the delegate has to be in place
        // before the capturer is started.
        m_microphoneCapturer->setDelegate(this);
    }
    // The sound streams run from now on: a server can take a second or two before its first
    // chunk (a null sink wakes up at its old latency), and the session's closed gate drops what
    // comes before the start.
    if (m_systemAudio)
        if (auto started = m_systemAudio->start(); !started) {
            DiagnosticLogger::shared().logError(kRecorderLog,
                                                DiagnosticError(QStringLiteral("audio"), 0, started.error()),
                                                QStringLiteral("Failed to start stream capture"));
            return std::unexpected(RecordingError{RecordingError::Kind::setupFailed, started.error()});
        }
    logInfo(kRecorderLog, QStringLiteral("Stream configuration"),
            LogContext{{QStringLiteral("outputSize"),
                        QStringLiteral("%1x%2").arg(geometry.outputWidth).arg(geometry.outputHeight)},
                       {QStringLiteral("fps"), QString::number(m_fps)},
                       {QStringLiteral("captureResolutionMode"), QStringLiteral("best")},
                       {QStringLiteral("sourceRect"), rectText(geometry.sourceRect)},
                       {QStringLiteral("systemAudio"), LogText::flag(m_captureSystemAudio)},
                       {QStringLiteral("microphone"), LogText::flag(m_captureMicrophone)},
                       {QStringLiteral("outputTypes"), outputTypes.join(QLatin1Char('+'))}});
    return {};
}

// Stops the stream, takes its counters and destroys it. The order matters: the figures are read
// after the stop so that they are final, and before the reset because they live in the stream.
// Without a stream nothing happens and the old figures stay, so a second call does no harm.
void ScreenRecordingManager::teardownStream(std::optional<int64_t> endMicros) {
    if (m_stream) {
        m_stream->stop(endMicros);
        m_missedFrames = m_stream->skippedDeadlines();
        m_stageTimes.stream = m_stream->stageTimes();
        m_stageTimes.idleDeadlines = m_stream->idleDeadlines();
    }
    m_stream.reset();
}

// Stops whichever sound sources exist but keeps the objects. It is separate from teardownStream(),
// which leaves the sound running.
void ScreenRecordingManager::stopAudio() {
    if (m_systemAudio)
        m_systemAudio->stop();
    if (m_microphoneCapturer)
        m_microphoneCapturer->stop();
}

// The microphone's counterpart of the system audio callback: the same buffer goes to the session
// for the movie and to the meter for the level display.
void ScreenRecordingManager::microphoneCapturer(MicrophoneAudioCapturer&,
                                                const RecordingAudioSample& buffer) {
    m_session.appendMicrophoneSample(buffer);
    m_audioLevelMeter.ingest(buffer.samples, AudioLevelSource::microphone);
}

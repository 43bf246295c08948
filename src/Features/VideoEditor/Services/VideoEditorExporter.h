#pragma once

#include "Features/VideoEditor/Models/ExportSettings.h"
#include "Features/VideoEditor/Models/MediaTime.h"
#include "Features/VideoEditor/Models/VideoEditorAudioTrackRole.h"
#include "Features/VideoEditor/Models/ZoomSegment.h"
#include "Features/VideoEditor/Services/SpeedTimeMap.h"
#include "Features/VideoEditor/Services/VideoEditorAutoFocusEngine.h"
#include "Platform/Foundation/FileOperations.h"
#include "Platform/Media/MovieExport.h"
#include "Platform/Media/MovieWriter.h"
#include "Shared/Models/BackgroundStyle.h"

#include <QCoroTask>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <expected>
#include <functional>
#include <optional>
#include <stop_token>

// Turns an export job (what the document hands over) into a movie file. Every export is written to a hidden
// partial file in the destination's own folder and renamed over the destination only once it is complete and
// readable, so the user's file is never missing or half-written, also when replacing the source.
class VideoEditorExporter {
public:
    struct ExportError {
        enum class Kind { sessionCreationFailed, exportFailed, cancelled, file };
        Kind kind = Kind::exportFailed;
        QString detail;                              // the engine's or the system's text, for the log
        std::optional<FileOperationError> fileError; // with `file`: what the file system said

        QString localizedDescription() const;
        bool isPermissionDenied() const;
        bool operator==(const ExportError&) const = default;
    };

    enum class Pipeline { zoom, standard, videoOnly };

    // Every value an export reads, copied from the document when it starts: edits made while it runs
    // reach nothing.
    struct Job {
        QUrl sourceURL;
        QUrl originalURL;
        QUrl assetURL;
        MediaTime trimStart;
        MediaTime trimEnd;
        QSizeF naturalSize;
        ExportSettings exportSettings;
        bool hasZooms = false;
        bool hasBackground = false;
        bool hasSpeed = false;
        // What the zoom pipeline composes, the zooms and camera paths already on the output's
        // timeline; the speed map only with speed changes.
        QList<ZoomSegment> zooms;
        VideoEditorAutoFocusEngine::CameraPaths cameraPaths;
        std::optional<SpeedTimeMap> speedMap;
        double zoomTransitionDuration = 0.4;
        BackgroundStyle backgroundStyle;
        double backgroundPadding = 0;
        double backgroundCornerRadius = 0;
        std::vector<VideoEditorAudioTrackRole> audioTrackRoles;
        // The rate the recording was captured at, where its metadata says; 0 otherwise.
        int captureFramesPerSecond = 0;

        bool operator==(const Job&) const = default;
        bool hasCustomAudio() const;
        Pipeline pipeline() const;
        // The picture size the written movie has: the chosen size, grown by the background's
        // padding on every side when it composites one, rounded as its pipeline rounds and made
        // even for 4:2:0.
        QSize pictureSize() const;
    };
    // The zooms moved onto the output's timeline: shifted by the trim start (a negative start kept)
    // without speed changes; clamped into the kept range and mapped through the speed map with
    // them. Those wholly before the start or from `outputDuration` on are dropped.
    struct OutputZooms {
        QList<ZoomSegment> zooms;
        VideoEditorAutoFocusEngine::CameraPaths cameraPaths; // one per automatic zoom
    };
    static OutputZooms outputZooms(std::span<const ZoomSegment> zooms,
                                   const VideoEditorAutoFocusEngine::CameraPaths& paths, double trimStart,
                                   double trimEnd, const std::optional<SpeedTimeMap>& speedMap,
                                   double outputDuration);

    using ProgressCallback = std::function<void(float)>;

    // Progress reaches the main thread at most ten times a second.
    static QCoro::Task<std::expected<void, ExportError>>
    exportTrimmed(Job job, QUrl outputURL, ProgressCallback progress, std::stop_token stop = {});
    // Writes over the job's original file.
    static QCoro::Task<std::expected<void, ExportError>> replaceOriginal(Job job, ProgressCallback progress,
                                                                         std::stop_token stop = {});

    // clip.mov gives clip_trimmed.mov; a copy that keeps the whole length is no trimmed one, and
    // gives clip_edited.mov.
    static QString generateCopyFilename(const QUrl& url, bool trimmed = true);
    // "mov" (any case) gives QuickTime, anything else MPEG-4.
    static MovieWriterSettings::Container outputContainer(const QString& extension);

    // The blocking export, for a worker thread.
    // The fewest frames a second the zoom pipeline renders from a recording whose frames came as
    // the screen changed: zooms and speed changes move between its frames, so they get the capture
    // rate, never below 30; 0 (the source's own rate) without them. A movie with a regular rate
    // keeps its own.
    static double motionFrameRate(const Job& job);

    static std::expected<void, ExportError> exportSynchronously(const Job& job, const QString& outputPath,
                                                                const std::function<void(double)>& progress,
                                                                std::stop_token stop);
    // What the engine is told to write `job` to `output`: the kept range, the encoder's choices,
    // the size and, on the zoom pipeline, its compositing. The size estimate encodes with it too.
    static std::expected<MovieExportSettings, ExportError> movieSettings(const Job& job,
                                                                         const QString& output);
    // Removes partial files of our own naming older than an hour, left in `folder` by an export
    // that was killed.
    static void removeStalePartials(const QString& folder);
};

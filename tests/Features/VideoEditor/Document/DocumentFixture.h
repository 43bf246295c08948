#pragma once

#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/FakeVideoEditorPlayer.h"
#include "support/FfmpegFixture.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <QFileInfo>
#include <QProcess>
#include <QThreadPool>
#include <functional>
#include <map>

// A document over files in a home of its own, with stored metadata and a fake player.
struct Opened {
    TempHome home;
    RecordingLogger log;
    UserDefaults defaults{QString()};
    QUrl movie = file(QStringLiteral("clip.mov"), QByteArray(100'000, 'm'));
    std::map<QUrl, RecordingMetadata> stored;
    FakeVideoEditorPlayer* player = nullptr;
    QUrl playedFile;
    std::vector<QUrl> lookedUp;
    std::vector<QUrl> pictureRequests;
    // A real player instead of the fake, when set.
    std::function<std::unique_ptr<VideoEditorPlayer>(const QUrl&)> makePlayer;
    // The frame strip's reader; none: the shared one.
    MediaFrameReader* frameReader = nullptr;

    // A size estimate still sampling logs into `log`: it ends before the log does.
    ~Opened() { QThreadPool::globalInstance()->waitForDone(); }

    // A one-pixel, one-frame GIF that a comment block pads to about `bytes`: a file much larger
    // than what a resize of it writes.
    static QByteArray paddedGIF(int bytes) {
        QByteArray gif("GIF89a\x01\0\x01\0\x80\0\0\xff\xff\xff\0\0\0", 19);
        gif += QByteArray("\x21\xFE", 2);
        for (int left = bytes; left > 0; left -= 255)
            gif += char(255) + QByteArray(255, 'g');
        gif += '\0';
        gif += QByteArray("\x21\xF9\x04\0\x0a\0\0\0,\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;", 24);
        return gif;
    }
    // A real movie of `seconds` at `size`, made once a run with ffmpeg; empty when it cannot be
    // made. For a movie's size estimate, which encodes a sample of the file.
    static QUrl realMovie(QSize size, int seconds) {
        static TempHome movies;
        const QString path = movies.filePath(
            QStringLiteral("movie-%1x%2-%3s.mp4").arg(size.width()).arg(size.height()).arg(seconds));
        if (!QFileInfo::exists(path)) {
            if (!makeWithFfmpeg({"-v", "error", "-y", "-f", "lavfi", "-i",
                                 QStringLiteral("testsrc2=size=%1x%2:rate=30:duration=%3")
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(seconds),
                                 "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path},
                                120000, QProcess::SeparateChannels)
                     .ok) {
                QFile::remove(path);
                return {};
            }
        }
        return QUrl::fromLocalFile(path);
    }
    QUrl file(const QString& name, const QByteArray& content = "x") {
        writeTestFile(home.filePath(name), content);
        return QUrl::fromLocalFile(home.filePath(name));
    }
    std::unique_ptr<VideoEditorState> open(QUrl url, std::optional<QUrl> original = std::nullopt) {
        VideoEditorState::Dependencies deps;
        deps.url = url;
        deps.originalURL = original;
        deps.loadRecordingMetadata = [this](const QUrl& u) -> std::optional<RecordingMetadata> {
            lookedUp.push_back(u);
            const auto it = stored.find(u);
            return it == stored.end() ? std::nullopt : std::optional(it->second);
        };
        deps.makePlayer = [this](const QUrl& asset) -> std::unique_ptr<VideoEditorPlayer> {
            playedFile = asset;
            if (makePlayer)
                return makePlayer(asset);
            auto p = std::make_unique<FakeVideoEditorPlayer>();
            player = p.get();
            return p;
        };
        deps.defaults = &defaults;
        deps.frameReader = frameReader;
        deps.moveMetadataAssociation = [](const QUrl&, const QUrl&) -> std::expected<void, QString> {
            return {};
        };
        deps.backgroundImages = VideoEditorBackgroundImages::Dependencies{
            [this](const QUrl& u, auto done) {
                pictureRequests.push_back(u);
                done(std::nullopt);
            },
            [](const QImage& image, double) { return std::optional(image); }};
        return std::make_unique<VideoEditorState>(std::move(deps));
    }
};

// Writes a movie in real time until it is killed: "<path> <seconds>" feeds 160 × 120 frames at
// 30 fps, one colour per second (the second's number times 20 in red), with a tone on one sound
// track, and prints "second <n>" once second n has been handed in whole. With <seconds> reached it
// keeps feeding the last colour, so the killing test picks the moment.
#include "Platform/Media/MovieWriter.h"

#include <QCoreApplication>
#include <QImage>
#include <QThread>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

int64_t nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const int seconds = QString::fromLocal8Bit(argv[2]).toInt();
    MovieWriterSettings s;
    s.path = QString::fromLocal8Bit(argv[1]);
    s.frameSize = QSize(160, 120);
    s.fps = 30;
    s.bitrate = 2'000'000;
    s.audioTracks = 1;
    auto writer = MovieWriter::create(s);
    if (!writer || !(*writer)->startWriting()) {
        std::fprintf(stderr, "the writer did not start\n");
        return 1;
    }
    const int64_t start = nowMicros();
    (*writer)->startSession(start);
    QImage frame(s.frameSize, QImage::Format_RGB32);
    int64_t audioFrames = 0;
    for (int i = 0;; ++i) {
        const int64_t deadline = start + int64_t(i) * 1'000'000 / 30;
        while (nowMicros() < deadline)
            QThread::usleep(500);
        const int second = std::min(i / 30, seconds);
        frame.fill(qRgb(second * 20, 90, 160));
        (*writer)->appendVideoFrame(frame, deadline); // a full queue drops, as a recorder does
        const int frames = int(int64_t(i + 1) * 48000 / 30 - audioFrames);
        std::vector<float> tone(size_t(frames) * 2);
        for (int k = 0; k < frames; ++k)
            tone[size_t(k) * 2] = tone[size_t(k) * 2 + 1] =
                0.3f * float(std::sin(2 * M_PI * 440.0 * double(audioFrames + k) / 48000.0));
        (*writer)->appendAudio(0, {tone}, start + audioFrames * 1'000'000 / 48000);
        audioFrames += frames;
        if ((i + 1) % 30 == 0) {
            std::printf("second %d\n", (i + 1) / 30);
            std::fflush(stdout);
        }
    }
}

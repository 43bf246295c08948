#pragma once

#include "GIFConversionError.h"
#include "Platform/Foundation/SerialQueue.h"
#include "Platform/Media/GIFFrameEncoder.h"
#include "Platform/Media/MovieSampleReader.h"

#include <QCoroTask>
#include <QSize>
#include <functional>
#include <memory>
#include <mutex>

// One conversion: the read-render-encode-write loop as one work item on its own serial queue.
// The cancel flag is the only state touched from other threads.
class GIFConversionJob {
public:
    struct Options {
        int fps = 15;
        int loopCount = 0;
    };
    using ProgressCallback = std::function<void(double)>; // called on the main thread
    using EncoderFactory = std::function<std::expected<std::unique_ptr<GIFFrameEncoder>, MediaError>(QSize)>;

    GIFConversionJob(std::unique_ptr<MovieSampleReader> reader, double durationSeconds, QSize outputSize,
                     QString outputPath, Options options, ProgressCallback onProgress,
                     EncoderFactory encoders);

    // Runs the loop on the job's queue; on any error the file at the output path is removed.
    // Returns the number of GIF frames written. Keep the job alive until it returns.
    QCoro::Task<std::expected<int, GIFConversionError>> run();
    void cancel();
    bool cancelled() const;

    // The loop itself, on the calling thread.
    std::expected<int, GIFConversionError> convertSynchronously();

private:
    void report(double fraction);

    std::unique_ptr<MovieSampleReader> m_reader;
    double m_durationSeconds;
    QSize m_outputSize;
    QString m_outputPath;
    Options m_options;
    ProgressCallback m_onProgress;
    EncoderFactory m_encoders;
    mutable std::mutex m_cancelLock;
    bool m_isCancelled = false;
    SerialQueue m_queue{"com.zelk.screenshot.gif-conversion"};
};

#pragma once

// What the export benchmarks read back from the movies they write.

#include "ToolRun.h"

#include <QString>
#include <QStringList>

inline int frameCount(const QString& movie) {
    return runTool(QStringLiteral("ffprobe"),
                   {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                    "stream=nb_read_frames", "-of", "csv=p=0", movie})
        .out.trimmed()
        .toInt();
}

inline int audioStreams(const QString& movie) {
    return runTool(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "a", "-show_entries",
                                               "stream=index", "-of", "csv=p=0", movie})
        .out.split(u'\n', Qt::SkipEmptyParts)
        .size();
}

// The zoom pipeline's cases (AutoZoom, Speed); the process's exit status.
int runZoomExportCase(const QString& benchCase, const QString& folder, int seconds, const QString& jsonPath);
// GIFResizeBenchmark.cpp: the case GIF.
int runGIFResizeCase(const QString& folder, const QString& jsonPath);

#pragma once

#include "Services/FileAccess/SandboxFileAccessing.h"
#include "Shared/Models/AfterCapture.h"

#include <QString>
#include <QUrl>
#include <expected>

// What the capture engine asks of services built elsewhere (the after-capture matrix, the export
// folder, the capture history and the recording metadata store). The application wires the real
// ones; tests use their own.

class CaptureHistoryLookup {
public:
    virtual ~CaptureHistoryLookup() = default;
    virtual bool isDatabaseAvailable() = 0;
    virtual bool hasRecord(const QString& filePath) = 0;
};

class RecordingMetadataStoring {
public:
    virtual ~RecordingMetadataStoring() = default;
    virtual bool hasMetadata(const QUrl& recording) = 0;
    // Moves what is stored for `from` to `to`; an error text on failure.
    virtual std::expected<void, QString> move(const QUrl& from, const QUrl& to) = 0;
    virtual std::expected<void, QString> remove(const QUrl& recording) = 0;
};

#pragma once

#include <QString>

// A failed movie-to-GIF conversion with its user-facing text.
struct GIFConversionError {
    enum class Kind {
        invalidVideo,
        noFrames,
        destinationCreationFailed,
        finalizationFailed,
        cancelled,   // the caller stopped it; callers only log this one
        readFailed,  // the movie could not be read on: `detail` is the reader's text
        writeFailed, // the GIF file could not be written or closed: `detail` is the system's text
    };
    Kind kind = Kind::invalidVideo;
    QString detail;

    static GIFConversionError invalidVideo() { return {Kind::invalidVideo, {}}; }
    static GIFConversionError noFrames() { return {Kind::noFrames, {}}; }
    static GIFConversionError destinationCreationFailed() { return {Kind::destinationCreationFailed, {}}; }
    static GIFConversionError finalizationFailed() { return {Kind::finalizationFailed, {}}; }
    static GIFConversionError cancelled() { return {Kind::cancelled, {}}; }
    static GIFConversionError readFailed(QString text) { return {Kind::readFailed, std::move(text)}; }
    static GIFConversionError writeFailed(QString text) { return {Kind::writeFailed, std::move(text)}; }

    QString localizedDescription() const;
    bool operator==(const GIFConversionError&) const = default;
};

#pragma once

// How an export encodes, the one place the exporters (and their benchmarks' ffmpeg runs) read it.
struct ExportEncoderPreset {
    const char* videoEncoder = "libx264";
    const char* encoderPreset = "veryfast";
    int constantRateFactor = 20;
    const char* audioEncoder = "aac";
    int audioBitRate = 192000; // bits per second

    bool operator==(const ExportEncoderPreset& o) const;
};

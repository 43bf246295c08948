#include "Features/VideoEditor/Models/ExportEncoderPreset.h"

#include <cstring>

bool ExportEncoderPreset::operator==(const ExportEncoderPreset& o) const {
    return std::strcmp(videoEncoder, o.videoEncoder) == 0 &&
           std::strcmp(encoderPreset, o.encoderPreset) == 0 && constantRateFactor == o.constantRateFactor &&
           std::strcmp(audioEncoder, o.audioEncoder) == 0 && audioBitRate == o.audioBitRate;
}

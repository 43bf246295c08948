// What a movie file says of its streams: whatever the bytes, the facts read are in range (no
// negative, infinite or NaN length, rate, size or count; a quarter turn of 0…3) and the track
// list agrees with them, so the video editor and the recorder's checks never plan with nonsense.
#include "FuzzCheck.h"

#include "Platform/Media/MovieAudioMix.h"
#include "Platform/Media/MovieStreamFacts.h"

#include <QTemporaryFile>
#include <cmath>

namespace {
bool inRange(double value) {
    return std::isfinite(value) && value >= 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QTemporaryFile file;
    if (!file.open() || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size) ||
        !file.flush())
        return 0;
    const auto facts = MovieStreamFacts::read(file.fileName());
    const auto tracks = MovieTrackList::read(file.fileName());
    FUZZ_CHECK(facts.has_value() == tracks.has_value());
    if (!facts) {
        FUZZ_CHECK(!facts.error().message.isEmpty());
        return 0;
    }
    FUZZ_CHECK(inRange(facts->durationSeconds) && inRange(facts->videoAverageFps) &&
               inRange(facts->videoFrameDurationMs) && inRange(facts->videoDataRate));
    FUZZ_CHECK(facts->videoFrames >= 0);
    FUZZ_CHECK(facts->audioStreams == int(facts->audioTrackIDs.size()));
    FUZZ_CHECK(facts->videoQuarterTurns >= 0 && facts->videoQuarterTurns <= 3);
    FUZZ_CHECK(std::isfinite(facts->videoPixelAspect) && facts->videoPixelAspect > 0);
    FUZZ_CHECK(facts->videoWidth >= 0 && facts->videoHeight >= 0);
    const QSize shown = facts->displayedSize();
    FUZZ_CHECK(shown.width() >= 0 && shown.height() >= 0);
    if (!facts->hasVideoTrack)
        FUZZ_CHECK(shown.isEmpty());
    FUZZ_CHECK(tracks->hasVideo == facts->hasVideoTrack);
    FUZZ_CHECK(tracks->audioTrackIDs == facts->audioTrackIDs);
    return 0;
}

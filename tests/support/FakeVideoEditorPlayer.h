#pragma once

#include "Features/VideoEditor/Document/VideoEditorPlayer.h"

#include <vector>

// Keeps what the document asked of the player; a test moves time on and ends the movie itself.
class FakeVideoEditorPlayer : public VideoEditorPlayer {
public:
    double currentRate = 0;
    MediaTime time = MediaTime::zero();
    bool muted = false;
    float volume = 1.0f;
    std::optional<AudioTrackGains> gains;
    std::vector<MediaTime> seeks;

    void setRate(double rate) override { currentRate = rate; }
    double rate() const override { return currentRate; }
    void seek(MediaTime to) override {
        seeks.push_back(to);
        time = to;
    }
    MediaTime currentTime() const override { return time; }
    void setMuted(bool m) override { muted = m; }
    bool isMuted() const override { return muted; }
    void setVolume(float v) override { volume = v; }
    void setAudioTrackGains(std::optional<AudioTrackGains> g) override { gains = std::move(g); }

    // The periodic report of a playing movie.
    void advanceTo(MediaTime to) {
        time = to;
        Q_EMIT timeChanged(to);
    }
    void playToEnd() { Q_EMIT playedToEnd(); }
};

#pragma once

#include <QString>
#include <vector>

// What one audio track of the source carries. An additional track knows its 1-based position
// among the source's audio tracks.
class VideoEditorAudioTrackRole {
public:
    enum class Kind { additional, mixed, systemAudio, microphone };

    static VideoEditorAudioTrackRole additional(int trackNumber) { return {Kind::additional, trackNumber}; }
    static VideoEditorAudioTrackRole mixed() { return {Kind::mixed, 0}; }
    static VideoEditorAudioTrackRole systemAudio() { return {Kind::systemAudio, 0}; }
    static VideoEditorAudioTrackRole microphone() { return {Kind::microphone, 0}; }

    Kind kind() const { return m_kind; }
    int trackNumber() const { return m_trackNumber; } // additional tracks only

    QString id() const;
    QString localizedLabel() const;
    QString compactLabel() const;
    QString icon() const; // symbol name

    // The roles assumed for tracks without stored roles: none, the one mixed track, or system
    // audio, microphone and then additional tracks from the third on.
    static std::vector<VideoEditorAudioTrackRole> roles(int audioTrackCount);

    bool operator==(const VideoEditorAudioTrackRole&) const = default;

private:
    VideoEditorAudioTrackRole(Kind kind, int trackNumber) : m_kind(kind), m_trackNumber(trackNumber) {}
    Kind m_kind;
    int m_trackNumber;
};

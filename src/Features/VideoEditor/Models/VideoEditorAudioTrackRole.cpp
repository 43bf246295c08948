/*
 * Maps an audio track's role to the texts and symbol the editor shows for it, and guesses the
 * roles of a source from its track count. The four lookups switch on the kind alone, and only an
 * additional track brings in its number. Nothing here changes a role once made.
 */
#include "Features/VideoEditor/Models/VideoEditorAudioTrackRole.h"

#include "Shared/Localization/Texts/VideoEditor.h"

// Not localized, so it stays the same in any interface language. The additional case leaves the
// switch to reach the numbered text: track 3 gives "additional-3".
QString VideoEditorAudioTrackRole::id() const {
    switch (m_kind) {
    case Kind::mixed:
        return QStringLiteral("mixed");
    case Kind::systemAudio:
        return QStringLiteral("systemAudio");
    case Kind::microphone:
        return QStringLiteral("microphone");
    case Kind::additional:
        break;
    }
    return QStringLiteral("additional-") + QString::number(m_trackNumber);
}

// The full name, numbered for an additional track only.
QString VideoEditorAudioTrackRole::localizedLabel() const {
    switch (m_kind) {
    case Kind::mixed:
        return L10n::VideoEditor::audioVolume();
    case Kind::systemAudio:
        return L10n::VideoEditor::systemAudio();
    case Kind::microphone:
        return L10n::VideoEditor::microphoneAudio();
    case Kind::additional:
        break;
    }
    return L10n::VideoEditor::additionalAudioTrack(m_trackNumber);
}

QString VideoEditorAudioTrackRole::compactLabel() const {
    switch (m_kind) {
    case Kind::mixed:
        return L10n::VideoEditor::audioVolume();
    case Kind::systemAudio:
        return L10n::VideoEditor::systemAudioShort();
    case Kind::microphone:
        return L10n::VideoEditor::microphoneAudioShort();
    case Kind::additional:
        break;
    }
    return L10n::VideoEditor::additionalAudioTrackShort(m_trackNumber);
}

QString VideoEditorAudioTrackRole::icon() const {
    switch (m_kind) {
    case Kind::mixed:
        return QStringLiteral("speaker.wave.2");
    case Kind::systemAudio:
        return QStringLiteral("desktopcomputer");
    case Kind::microphone:
        return QStringLiteral("mic");
    case Kind::additional:
        break;
    }
    return QStringLiteral("waveform");
}

// A count of 4 gives system audio, microphone, additional 3 and additional 4, so a role's place in
// the list plus one is its track position. A negative count is treated as zero.
std::vector<VideoEditorAudioTrackRole> VideoEditorAudioTrackRole::roles(int audioTrackCount) {
    if (audioTrackCount <= 0)
        return {};
    if (audioTrackCount == 1)
        return {mixed()};
    std::vector<VideoEditorAudioTrackRole> result{systemAudio(), microphone()};
    result.reserve(size_t(audioTrackCount));
    for (int k = 3; k <= audioTrackCount; ++k)
        result.push_back(additional(k));
    return result;
}

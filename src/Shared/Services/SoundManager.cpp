/*
 * Plays event sounds of the desktop theme under a small set of fixed names, and nothing while the
 * sounds setting is off. The capture sound is searched for once and remembered for later captures,
 * with "Glass" as the fallback.
 */
#include "SoundManager.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Sound/SoundPlayer.h"

namespace {
// The theme's own capture sounds, best first.
const QString captureEvents[] = {QStringLiteral("screen-capture"), QStringLiteral("camera-shutter")};
} // namespace

SoundManager::SoundManager(UserDefaults& defaults, SoundPlayer& player)
    : m_defaults(defaults), m_player(player) {}

SoundManager& SoundManager::shared() {
    static SoundManager instance(UserDefaults::standard(), SoundPlayer::shared());
    return instance;
}

// A name missing from this table gives nothing, and both play() overloads then stay silent.
std::optional<QString> SoundManager::eventId(const QString& name) {
    static const QHash<QString, QString> events{
        {QStringLiteral("Pop"), QStringLiteral("message")},
        {QStringLiteral("Glass"), QStringLiteral("complete")},
        {QStringLiteral("Funk"), QStringLiteral("dialog-warning")},
        {QStringLiteral("Purr"), QStringLiteral("message-new-instant")},
        {QStringLiteral("Basso"), QStringLiteral("dialog-error")},
        {QStringLiteral("Blow"), QStringLiteral("device-removed")},
    };
    const auto it = events.constFind(name);
    return it == events.cend() ? std::nullopt : std::optional<QString>(*it);
}

bool SoundManager::soundsEnabled() const {
    return playSounds.readExactly(m_defaults);
}

void SoundManager::playScreenshotCapture() {
    if (!soundsEnabled())
        return;
    {
        // Guards the resolved flag and the template together, so two captures at once cannot both
        // run the search.
        QMutexLocker lock(&m_mutex);
        if (!m_templateResolved) {
            // The first capture event the theme has becomes the template for the process.
            m_templateResolved = true;
            for (const QString& event : captureEvents) {
                const auto result = m_player.playEvent(event);
                // Only a missing event moves the search on. If "screen-capture" is missing and
                // "camera-shutter" exists, the latter becomes the template even when it fails to
                // start; that capture then falls back. If neither exists, the template stays empty
                // and later captures go straight to the fallback.
                if (result == SoundPlayer::Result::notFound)
                    continue;
                m_screenshotSoundTemplate = event;
                if (result == SoundPlayer::Result::started)
                    return;
                break;
            }
        } else if (m_screenshotSoundTemplate &&
                   m_player.playEvent(*m_screenshotSoundTemplate) == SoundPlayer::Result::started) {
            return;
        }
    }
    // Reached when no capture event started, and outside the block, so the lock is already
    // released.
    play(QStringLiteral("Glass"));
}

void SoundManager::play(const QString& name) {
    if (!soundsEnabled())
        return;
    if (const auto event = eventId(name))
        m_player.playEvent(*event);
}

void SoundManager::play(const QString& name, float volume) {
    if (!soundsEnabled())
        return;
    if (const auto event = eventId(name))
        m_player.playEventAtVolume(*event, volume);
}

/*
 * Keeps the seen campaign ids as one string list under a single defaults key, with nothing cached
 * in between.
 */
#include "FeatureIntroTracker.h"

#include "Platform/Foundation/UserDefaults.h"

QStringList FeatureIntroTracker::seenIds() const {
    return m_defaults.optionalStringArray(storageKey).value_or(QStringList{});
}

bool FeatureIntroTracker::hasSeen(const QString& campaignId) const {
    return seenIds().contains(campaignId);
}

void FeatureIntroTracker::markAsSeen(const QString& campaignId) {
    QStringList seen = seenIds();
    // An id already present is not written again, so marking twice leaves one entry.
    if (seen.contains(campaignId))
        return;
    seen << campaignId;
    m_defaults.set(storageKey, seen);
}

void FeatureIntroTracker::clearOldCampaigns(const QStringList& keeping) {
    const auto stored = m_defaults.optionalStringArray(storageKey);
    // Without a stored list nothing is written, so the key stays absent instead of becoming an
    // empty list.
    if (!stored)
        return;
    QStringList kept;
    for (const QString& id : *stored) {
        if (keeping.contains(id))
            kept << id;
    }
    m_defaults.set(storageKey, kept);
}

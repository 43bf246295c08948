#pragma once

#include <QString>
#include <QStringList>

class UserDefaults;

// Remembers which campaigns have been shown, as their identifiers under "seenFeatureCampaigns" in
// the order first shown. Reads the list afresh for every question; a value of another kind reads
// as no list.
class FeatureIntroTracker {
public:
    static inline const QString storageKey = QStringLiteral("seenFeatureCampaigns");

    explicit FeatureIntroTracker(UserDefaults& defaults) : m_defaults(defaults) {}
    static FeatureIntroTracker& shared();

    bool hasSeen(const QString& campaignId) const;
    void markAsSeen(const QString& campaignId);
    // Keeps, in stored order and with duplicates, only the identifiers in `keeping`; writes the
    // result even when unchanged. Does nothing while no list is stored.
    void clearOldCampaigns(const QStringList& keeping);

    QStringList seenCampaigns() const;

private:
    UserDefaults& m_defaults;
};

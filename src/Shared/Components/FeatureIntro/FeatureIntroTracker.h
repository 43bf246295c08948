#pragma once

#include <QString>
#include <QStringList>

class UserDefaults;

// Which campaigns have been shown, as a list of their ids in the defaults. Every call reads the
// list afresh and every change writes it whole.
class FeatureIntroTracker {
public:
    static inline const QString storageKey = QStringLiteral("seenFeatureCampaigns");

    explicit FeatureIntroTracker(UserDefaults& defaults) : m_defaults(defaults) {}

    bool hasSeen(const QString& campaignId) const;
    void markAsSeen(const QString& campaignId);
    // Keeps, in stored order and with their repeats, the stored ids found in `keeping`.
    void clearOldCampaigns(const QStringList& keeping);

    // The stored list; a value of another kind reads as none.
    QStringList seenIds() const;

private:
    UserDefaults& m_defaults;
};

#pragma once

#include "FeatureIntroCampaign.h"
#include "FeatureIntroScreen.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class FeatureIntroTracker;
class FeatureIntroWindowController;

// Chooses the pending what's-new campaign, opens it in its floating window and records it as seen.
// Main thread; one per process.
class FeatureIntroManager : public QObject {
    Q_OBJECT
public:
    static inline const QString resourcePath = QStringLiteral(":/whats_new.json");

    struct Dependencies {
        // The campaign file's bytes, read afresh on every question; none when it is missing or unreadable.
        std::function<std::optional<QByteArray>()> readDocument;
        // Where a document that cannot be decoded is reported.
        std::function<void(const QString& message)> warn;
        // The operations the file's action ids name, compared exactly ("start_smart_capture").
        QHash<QString, std::function<void()>> actions;
    };

    FeatureIntroManager(Dependencies deps, FeatureIntroTracker& tracker, QObject* parent = nullptr);
    ~FeatureIntroManager() override;
    static FeatureIntroManager& shared();
    static void setShared(FeatureIntroManager* manager);

    // Reads the bundled resource.
    static std::optional<QByteArray> readBundledDocument();

    // The first enabled campaign not yet seen, in file order.
    std::optional<FeatureIntroCampaign> getPendingCampaign() const;
    // Opens the campaign, or only raises the campaign window already open.
    void showCampaign(const FeatureIntroCampaign& campaign);
    // Shows the pending campaign, if there is one.
    void showPendingCampaign();
    // The screens of a campaign with their actions resolved.
    QList<FeatureIntroScreen> screens(const FeatureIntroCampaign& campaign) const;

    FeatureIntroWindowController* windowController() const;

private:
    std::optional<FeatureIntroRootConfig> loadRootConfig() const;

    Dependencies m_deps;
    FeatureIntroTracker& m_tracker;
    QPointer<FeatureIntroWindowController> m_windowController;
};

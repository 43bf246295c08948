#pragma once

#include "FeatureIntroCampaign.h"
#include "FeatureIntroWindowController.h"

#include "Platform/Appearance/ColorScheme.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class FeatureIntroTracker;

// Chooses the pending campaign (the first enabled one not yet seen, in file order), opens it in
// its window and records it as seen when the window opens. At most one campaign window exists.
class FeatureIntroManager : public QObject {
    Q_OBJECT
public:
    static inline const QString campaignResource = QStringLiteral(":/whats_new.json");
    static inline const QString smartCaptureActionId = QStringLiteral("start_smart_capture");

    struct Dependencies {
        QString campaignFile = campaignResource;
        FeatureIntroTracker* tracker = nullptr;
        // Told why the campaign file could not be decoded.
        std::function<void(const QString& error)> decodeFailed;
        // The operation behind "start_smart_capture".
        std::function<void()> startSmartCapture;
        std::function<ColorScheme()> colorScheme;
    };

    explicit FeatureIntroManager(Dependencies dependencies, QObject* parent = nullptr);
    ~FeatureIntroManager() override;

    // Set by the application at start-up.
    static FeatureIntroManager& shared();
    static void setShared(FeatureIntroManager* manager);

    // Reads the campaign file afresh on every call.
    std::optional<FeatureIntroRootConfig> loadRootConfig() const;
    std::optional<FeatureIntroCampaign> getPendingCampaign() const;
    // Opens the campaign, or only raises a campaign window already open.
    void showCampaign(const FeatureIntroCampaign& campaign);
    std::vector<FeatureIntroScreen> screens(const FeatureIntroCampaign& campaign) const;

    FeatureIntroWindowController* windowController() const { return m_windowController; }

private:
    Dependencies m_deps;
    QPointer<FeatureIntroWindowController> m_windowController;
};

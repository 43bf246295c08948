#include "FeatureIntroManager.h"

#include "FeatureIntroTracker.h"
#include "FeatureIntroWindowController.h"

#include <QFile>

namespace {
FeatureIntroManager* sharedManager = nullptr;
}

FeatureIntroManager::FeatureIntroManager(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)) {
    if (!m_deps.tracker)
        m_deps.tracker = &FeatureIntroTracker::shared();
}

FeatureIntroManager::~FeatureIntroManager() {
    if (sharedManager == this)
        sharedManager = nullptr;
    delete m_windowController;
}

FeatureIntroManager& FeatureIntroManager::shared() {
    if (!sharedManager) {
        static FeatureIntroManager fallback{Dependencies{}};
        return fallback;
    }
    return *sharedManager;
}

void FeatureIntroManager::setShared(FeatureIntroManager* manager) {
    sharedManager = manager;
}

std::optional<FeatureIntroRootConfig> FeatureIntroManager::loadRootConfig() const {
    QFile file(m_deps.campaignFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    auto decoded = FeatureIntroRootConfig::decode(file.readAll());
    if (!decoded) {
        if (m_deps.decodeFailed)
            m_deps.decodeFailed(decoded.error());
        return std::nullopt;
    }
    return std::move(*decoded);
}

std::optional<FeatureIntroCampaign> FeatureIntroManager::getPendingCampaign() const {
    const auto root = loadRootConfig();
    if (!root)
        return std::nullopt;
    for (const FeatureIntroCampaign& campaign : root->campaigns)
        if (campaign.isEnabled && !m_deps.tracker->hasSeen(campaign.id))
            return campaign;
    return std::nullopt;
}

std::vector<FeatureIntroScreen> FeatureIntroManager::screens(const FeatureIntroCampaign& campaign) const {
    std::vector<FeatureIntroScreen> result;
    for (const FeatureIntroScreenConfig& c : campaign.screens) {
        std::function<void()> action;
        if (c.actionId == smartCaptureActionId && m_deps.startSmartCapture)
            action = m_deps.startSmartCapture;
        result.push_back({c.id, c.title, c.description, c.systemImage, c.customImageName, c.shortcutKeys,
                          c.actionTitle, std::move(action), c.nextActionTitle});
    }
    return result;
}

void FeatureIntroManager::showCampaign(const FeatureIntroCampaign& campaign) {
    if (m_windowController) {
        m_windowController->show();
        return;
    }
    const ColorScheme scheme = m_deps.colorScheme ? m_deps.colorScheme() : ColorScheme::light;
    auto* controller = new FeatureIntroWindowController(screens(campaign), scheme, this);
    m_windowController = controller;
    connect(controller, &FeatureIntroWindowController::windowWillClose, this, [this, controller] {
        if (m_windowController == controller)
            m_windowController = nullptr;
        controller->deleteLater();
    });
    // Marked as it opens: closing it at once or quitting does not make it pending again.
    m_deps.tracker->markAsSeen(campaign.id);
    controller->show();
}

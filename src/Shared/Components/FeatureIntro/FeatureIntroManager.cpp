/*
 * Turns the bundled campaign file into at most one open window. Each question about a pending
 * campaign reads and decodes the file again, then takes the first enabled campaign whose id the
 * tracker lacks. Showing a campaign converts its screen configs, hands them to a new window
 * controller and records the id. The controller pointer is the only window state kept here: it is
 * set when a window is made and cleared when that window reports its close.
 */
#include "FeatureIntroManager.h"

#include "FeatureIntroTracker.h"
#include "FeatureIntroWindowController.h"

#include <QFile>

namespace {
FeatureIntroManager* sharedManager = nullptr;
}

FeatureIntroManager::FeatureIntroManager(Dependencies deps, FeatureIntroTracker& tracker, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)), m_tracker(tracker) {}

FeatureIntroManager::~FeatureIntroManager() {
    // The controller is created without a parent, so it has to be deleted here; with no window
    // open the pointer is null and the delete does nothing.
    delete m_windowController.data();
    if (sharedManager == this)
        sharedManager = nullptr;
}

FeatureIntroManager& FeatureIntroManager::shared() {
    Q_ASSERT(sharedManager);
    return *sharedManager;
}

FeatureIntroWindowController* FeatureIntroManager::windowController() const {
    return m_windowController;
}

void FeatureIntroManager::setShared(FeatureIntroManager* manager) {
    sharedManager = manager;
}

std::optional<QByteArray> FeatureIntroManager::readBundledDocument() {
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

std::optional<FeatureIntroRootConfig> FeatureIntroManager::loadRootConfig() const {
    const auto bytes = m_deps.readDocument ? m_deps.readDocument() : std::nullopt;
    if (!bytes)
        return std::nullopt;
    auto root = FeatureIntroRootConfig::decode(*bytes);
    if (!root) {
        if (m_deps.warn)
            m_deps.warn(QStringLiteral("Failed to decode whats_new.json: ") + root.error());
        return std::nullopt;
    }
    return std::move(*root);
}

std::optional<FeatureIntroCampaign> FeatureIntroManager::getPendingCampaign() const {
    const auto root = loadRootConfig();
    if (!root)
        return std::nullopt;
    for (const FeatureIntroCampaign& campaign : root->campaigns) {
        if (campaign.isEnabled && !m_tracker.hasSeen(campaign.id))
            return campaign;
    }
    return std::nullopt;
}

QList<FeatureIntroScreen> FeatureIntroManager::screens(const FeatureIntroCampaign& campaign) const {
    QList<FeatureIntroScreen> out;
    for (const FeatureIntroScreenConfig& c : campaign.screens) {
        std::function<void()> action;
        // An id that is not in the table yields an empty function, so the screen is still shown,
        // only without an operation behind it.
        if (c.actionId)
            action = m_deps.actions.value(*c.actionId);
        out << FeatureIntroScreen{
            c.id,           c.title,       c.description, c.systemImage,    c.customImageName,
            c.shortcutKeys, c.actionTitle, action,        c.nextActionTitle};
    }
    return out;
}

void FeatureIntroManager::showPendingCampaign() {
    if (const auto campaign = getPendingCampaign())
        showCampaign(*campaign);
}

void FeatureIntroManager::showCampaign(const FeatureIntroCampaign& campaign) {
    if (m_windowController) {
        m_windowController->show();
        return;
    }
    auto* controller = new FeatureIntroWindowController(screens(campaign));
    m_windowController = controller;
    connect(controller, &FeatureIntroWindowController::windowWillClose, this, [this, controller] {
        // The signal is emitted from inside the window's own close event, and the controller
        // deletes that window in its destructor, so deletion waits for the event loop. Clearing
        // the pointer first lets a campaign shown in the meantime get a new window.
        if (m_windowController == controller)
            m_windowController = nullptr;
        controller->deleteLater();
    });
    // Marked when it opens: closing at once, or quitting, does not make it pending again.
    m_tracker.markAsSeen(campaign.id);
    controller->show();
}

#pragma once

#include "AppIdentityFacts.h"
#include "AppIdentityHealth.h"

#include <QObject>
#include <memory>
#include <optional>

// Keeps the in-memory identity record that the permission surfaces explain and the capture
// engine consults. The signature is checked once per process, off the main thread.
class AppIdentityManager : public QObject {
    Q_OBJECT
public:
    explicit AppIdentityManager(std::shared_ptr<const AppIdentityFacts> facts, QObject* parent = nullptr);
    static AppIdentityManager& shared();

    const AppIdentityHealth& health() const { return m_health; }
    // Re-reads the facts; publishes only a changed record.
    void refresh();

    // Folders under which a quarantined copy counts as installed: "/usr/" and "~/.local/".
    static AppIdentityHealth evaluate(const AppIdentityFacts& facts,
                                      std::optional<bool> bundleSignatureIsValid);

Q_SIGNALS:
    void healthChanged();

private:
    void startSignatureCheck();

    std::shared_ptr<const AppIdentityFacts> m_facts;
    std::optional<bool> m_bundleSignatureIsValid;
    AppIdentityHealth m_health;
};

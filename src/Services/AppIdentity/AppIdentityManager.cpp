#include "AppIdentityManager.h"

#include "AppBundleIdentity.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

AppIdentityManager::AppIdentityManager(std::shared_ptr<const AppIdentityFacts> facts, QObject* parent)
    : QObject(parent), m_facts(std::move(facts)) {
    m_health = evaluate(*m_facts, m_bundleSignatureIsValid);
    startSignatureCheck();
}

AppIdentityManager& AppIdentityManager::shared() {
    static AppIdentityManager* manager = new AppIdentityManager(std::make_shared<LinuxAppIdentityFacts>());
    return *manager;
}

void AppIdentityManager::startSignatureCheck() {
    const QUrl url = m_health.bundleURL;
    std::shared_ptr<const AppIdentityFacts> facts = m_facts;
    QPointer<AppIdentityManager> self(this);
    // The thread pool task holds the facts, never the manager; the verdict comes back queued.
    (void)QtConcurrent::run([facts, url, self] {
        const bool valid = facts->hasValidBundleSignature(url);
        if (!QCoreApplication::instance())
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, valid] {
                if (!self)
                    return;
                self->m_bundleSignatureIsValid = valid;
                self->refresh();
            },
            Qt::QueuedConnection);
    });
}

void AppIdentityManager::refresh() {
    AppIdentityHealth next = evaluate(*m_facts, m_bundleSignatureIsValid);
    if (next == m_health)
        return;
    m_health = std::move(next);
    Q_EMIT healthChanged();
}

AppIdentityHealth AppIdentityManager::evaluate(const AppIdentityFacts& facts,
                                               std::optional<bool> signatureIsValid) {
    AppIdentityHealth health;
    health.bundleURL = facts.bundleURL().adjusted(QUrl::NormalizePathSegments);
    const bool quarantined = facts.isQuarantined(health.bundleURL);

    const std::optional<QString> identifier = facts.bundleIdentifier();
    if (!AppBundleIdentity::matches(identifier, false))
        health.issues << AppIdentityIssue::unexpectedBundleIdentifier(identifier);

    if (quarantined) {
        // Plain prefix tests that end in a slash, so "/usrOld" is no installation folder.
        const QString path = health.bundleURL.path();
        const bool installed = path.startsWith(QStringLiteral("/usr/")) ||
                               path.startsWith(facts.homeDirectory() + QStringLiteral("/.local/"));
        if (!installed) {
            health.issues << AppIdentityIssue::outsideApplications(health.bundleURL);
            health.issues << AppIdentityIssue::quarantined();
        }
    }

    if (signatureIsValid == false)
        health.issues << AppIdentityIssue::invalidBundleSignature();
    return health;
}

#pragma once

#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

// What the identity check reads from the system. On Linux there is no bundle identifier, code
// signature or quarantine flag: the installed copy is the application itself, so the Linux
// facts always describe a healthy identity. Tests supply other answers.
class AppIdentityFacts {
public:
    virtual ~AppIdentityFacts() = default;

    // Where the running copy is installed: its executable, standardized, links not resolved.
    virtual QUrl bundleURL() const = 0;
    virtual std::optional<QString> bundleIdentifier() const = 0;
    virtual bool isQuarantined(const QUrl& bundleURL) const = 0;
    // Slow; called off the main thread.
    virtual bool hasValidBundleSignature(const QUrl& bundleURL) const = 0;
    virtual QString homeDirectory() const = 0;
};

class LinuxAppIdentityFacts : public AppIdentityFacts {
public:
    QUrl bundleURL() const override;
    std::optional<QString> bundleIdentifier() const override;
    bool isQuarantined(const QUrl&) const override { return false; }
    bool hasValidBundleSignature(const QUrl&) const override { return true; }
    QString homeDirectory() const override;
};

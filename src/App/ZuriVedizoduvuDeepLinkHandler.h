#pragma once

#include <QUrl>

class DeepLinkTargets;
class UserDefaults;

// Turns one URL request into one action of its owner: gate, parse, log, dispatch.
class ZuriVedizoduvuDeepLinkHandler {
public:
    ZuriVedizoduvuDeepLinkHandler(DeepLinkTargets& targets, const UserDefaults& defaults)
        : m_targets(targets), m_defaults(defaults) {}

    void handle(const QUrl& url);
    static bool isSchemeEnabled(const UserDefaults& defaults);

private:
    DeepLinkTargets& m_targets;
    const UserDefaults& m_defaults;
};

#include "AppIdentityIssue.h"

#include "AppBundleIdentity.h"
#include "Shared/Localization/Texts/AppIdentity.h"

#include <QHash>

QString AppIdentityIssue::description() const {
    struct Visitor {
        QString operator()(const UnexpectedBundleIdentifier& i) const {
            return L10n::AppIdentity::unexpectedBundleIdentifier(i.found.value_or(QStringLiteral("missing")));
        }
        QString operator()(const InvalidBundleSignature&) const {
            return L10n::AppIdentity::invalidSignature();
        }
        QString operator()(const OutsideApplications& i) const {
            return L10n::AppIdentity::outsideApplications(i.bundleURL.path());
        }
        QString operator()(const Quarantined&) const { return L10n::AppIdentity::quarantined(); }
    };
    return std::visit(Visitor{}, m_value);
}

size_t qHash(const AppIdentityIssue& issue, size_t seed) {
    struct Visitor {
        size_t seed;
        size_t operator()(const AppIdentityIssue::UnexpectedBundleIdentifier& i) const {
            return qHashMulti(seed, 0, i.found.has_value(), i.found.value_or(QString()));
        }
        size_t operator()(const AppIdentityIssue::InvalidBundleSignature&) const {
            return qHashMulti(seed, 1);
        }
        size_t operator()(const AppIdentityIssue::OutsideApplications& i) const {
            return qHashMulti(seed, 2, i.bundleURL.toString());
        }
        size_t operator()(const AppIdentityIssue::Quarantined&) const { return qHashMulti(seed, 3); }
    };
    return std::visit(Visitor{seed}, issue.value());
}

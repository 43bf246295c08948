#pragma once

#include <QString>
#include <QUrl>
#include <optional>
#include <variant>

// One fact about the installed copy that keeps a granted permission from being usable. Any
// issue makes the identity unhealthy; they carry no severity.
class AppIdentityIssue {
public:
    struct UnexpectedBundleIdentifier {
        std::optional<QString> found; // absent when the copy has no identifier
        bool operator==(const UnexpectedBundleIdentifier&) const = default;
    };
    struct InvalidBundleSignature {
        bool operator==(const InvalidBundleSignature&) const = default;
    };
    struct OutsideApplications {
        QUrl bundleURL;
        bool operator==(const OutsideApplications&) const = default;
    };
    struct Quarantined {
        bool operator==(const Quarantined&) const = default;
    };
    using Value =
        std::variant<UnexpectedBundleIdentifier, InvalidBundleSignature, OutsideApplications, Quarantined>;

    static AppIdentityIssue unexpectedBundleIdentifier(std::optional<QString> found) {
        return AppIdentityIssue(UnexpectedBundleIdentifier{std::move(found)});
    }
    static AppIdentityIssue invalidBundleSignature() { return AppIdentityIssue(InvalidBundleSignature{}); }
    static AppIdentityIssue outsideApplications(QUrl bundleURL) {
        return AppIdentityIssue(OutsideApplications{std::move(bundleURL)});
    }
    static AppIdentityIssue quarantined() { return AppIdentityIssue(Quarantined{}); }

    const Value& value() const { return m_value; }
    template <typename T> bool is() const { return std::holds_alternative<T>(m_value); }

    // The localized text of the issue.
    QString description() const;

    bool operator==(const AppIdentityIssue&) const = default;

private:
    explicit AppIdentityIssue(Value v) : m_value(std::move(v)) {}
    Value m_value;
};

size_t qHash(const AppIdentityIssue& issue, size_t seed = 0);

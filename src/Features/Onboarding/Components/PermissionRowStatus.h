#pragma once

#include <QString>
#include <optional>

// What a permission row's trailing side shows.
struct PermissionRowStatus {
    enum class Kind { needsAction, blocked, granted };
    Kind kind = Kind::granted;
    QString label;       // blocked: why, in a word or two; granted: the badge's word when not "Granted"
    QString buttonTitle; // needsAction and blocked: the way forward

    static PermissionRowStatus needsAction(QString buttonTitle) {
        return {Kind::needsAction, {}, std::move(buttonTitle)};
    }
    static PermissionRowStatus blocked(QString label, QString buttonTitle) {
        return {Kind::blocked, std::move(label), std::move(buttonTitle)};
    }
    static PermissionRowStatus granted() { return {}; }
    // What the desktop offers rather than grants (the screen, the accessibility bus).
    static PermissionRowStatus available(QString label) { return {Kind::granted, std::move(label), {}}; }

    std::optional<QString> actionTitle() const {
        return kind == Kind::granted ? std::nullopt : std::optional(buttonTitle);
    }
    std::optional<QString> blockedLabel() const {
        return kind == Kind::blocked ? std::optional(label) : std::nullopt;
    }
    bool operator==(const PermissionRowStatus&) const = default;
};

#pragma once

#include <QString>

// What a permission row shows on its trailing side.
struct PermissionRowStatus {
    enum class Kind { needsAction, blocked, granted };
    Kind kind = Kind::needsAction;
    QString buttonTitle; // needsAction and blocked
    QString label;       // blocked: why, in a word or two

    static PermissionRowStatus needsAction(QString buttonTitle) {
        return {Kind::needsAction, std::move(buttonTitle), {}};
    }
    static PermissionRowStatus blocked(QString label, QString buttonTitle) {
        return {Kind::blocked, std::move(buttonTitle), std::move(label)};
    }
    static PermissionRowStatus granted() { return {Kind::granted, {}, {}}; }

    bool operator==(const PermissionRowStatus&) const = default;
};

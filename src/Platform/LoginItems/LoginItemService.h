#pragma once

#include <QString>
#include <expected>

// The login-item record of the application itself: whether it starts when the user logs in.
class LoginItemService {
public:
    enum class Status { notRegistered, enabled, requiresApproval, notFound };

    virtual ~LoginItemService() = default;
    virtual Status status() const = 0;
    // The error is the system's text.
    virtual std::expected<void, QString> registerApp() = 0;
    virtual std::expected<void, QString> unregisterApp() = 0;

    // The XDG autostart entry unless something else was installed.
    static LoginItemService& shared();
    static void setShared(LoginItemService* service);
};

#pragma once

enum class SystemNotificationAuthorization {
    unavailable,   // no notification service answers on the session bus
    notDetermined, // never on Linux: there is no permission to ask for
    authorized,
    denied,
};

#include "AppIdentityHealth.h"

#include "Shared/Localization/Texts/AppIdentity.h"

QString AppIdentityHealth::summary() const {
    if (issues.isEmpty())
        return L10n::AppIdentity::healthy();
    QStringList parts;
    for (const AppIdentityIssue& issue : issues)
        parts << issue.description();
    return parts.join(QLatin1Char(' '));
}

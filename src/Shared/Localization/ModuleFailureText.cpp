#include "ModuleFailureText.h"

#include "Platform/Foundation/OnDemandModule.h"
#include "Shared/Localization/Texts/Common.h"

namespace ModuleFailureText {

std::optional<QString> describe(const QString& error) {
    // The module's own words, or a text of ours already told inside another error's words.
    for (const OnDemandModule::Failure& failure : OnDemandModule::failures()) {
        const QString text = L10n::Common::installationPartMissing(failure.path);
        if (error.contains(failure.error) || error.contains(text))
            return text;
    }
    return std::nullopt;
}

QString describeOr(const QString& error, const QString& otherwise) {
    return describe(error).value_or(otherwise);
}

} // namespace ModuleFailureText

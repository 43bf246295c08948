#include "OnboardingLocalizationController.h"

OnboardingLocalizationController::OnboardingLocalizationController(AppLanguageManager& languageManager,
                                                                   QObject* parent)
    : QObject(parent), m_languageManager(languageManager),
      m_selectedLanguageIdentifier(languageManager.selectedLanguageIdentifier()) {}

void OnboardingLocalizationController::selectLanguage(const QString& identifier) {
    if (identifier == m_selectedLanguageIdentifier)
        return;
    m_selectedLanguageIdentifier = identifier;
    Q_EMIT selectedLanguageIdentifierChanged(identifier);
}

QString OnboardingLocalizationController::string(const QString& key, const QString& defaultValue,
                                                 const QString& comment) const {
    return L10n::string(key, defaultValue, effectiveLanguageIdentifier(), comment);
}

QString
OnboardingLocalizationController::format(const QString& key, const QString& defaultValue,
                                         const QString& comment,
                                         std::initializer_list<L10n::FormatArgument> arguments) const {
    return L10n::formatText(string(key, defaultValue, comment), arguments);
}

void OnboardingLocalizationController::commitLanguageSelection() {
    if (m_selectedLanguageIdentifier != m_languageManager.selectedLanguageIdentifier())
        m_languageManager.selectLanguage(m_selectedLanguageIdentifier);
}

std::expected<void, AppRelaunchError> OnboardingLocalizationController::relaunchApplication() {
    return m_languageManager.relaunchApplication();
}

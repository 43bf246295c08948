/*
 * Keeps a language pick in memory, starting from the manager's stored choice, and reads texts
 * through it. selectLanguage() changes the pick and signals it; commitLanguageSelection() is the
 * step that hands it to the manager.
 */
#include "OnboardingLocalizationController.h"

OnboardingLocalizationController::OnboardingLocalizationController(AppLanguageManager& languageManager,
                                                                   QObject* parent)
    : QObject(parent), m_manager(languageManager), m_selected(languageManager.selectedLanguageIdentifier()) {}

void OnboardingLocalizationController::selectLanguage(const QString& identifier) {
    // Picking the current language again sends no signal, so listeners do not refresh for nothing.
    if (identifier == m_selected)
        return;
    m_selected = identifier;
    Q_EMIT selectedLanguageIdentifierChanged(identifier);
}

QString OnboardingLocalizationController::string(const QString& key, const QString& defaultValue,
                                                 const QString& comment) const {
    // The language is worked out on each lookup, so texts fetched after a pick use it without any
    // cache to clear.
    return L10n::string(key, defaultValue, effectiveLanguageIdentifier(), comment);
}

QString
OnboardingLocalizationController::format(const QString& key, const QString& defaultValue,
                                         const QString& comment,
                                         std::initializer_list<L10n::FormatArgument> arguments) const {
    return L10n::formatText(string(key, defaultValue, comment), arguments);
}

void OnboardingLocalizationController::commitLanguageSelection() {
    // An unchanged pick never reaches the manager's selectLanguage().
    if (m_selected != m_manager.selectedLanguageIdentifier())
        m_manager.selectLanguage(m_selected);
}

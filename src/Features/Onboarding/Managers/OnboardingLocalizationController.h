#pragma once

#include "Shared/Localization/AppLanguageManager.h"
#include "Shared/Localization/L10n.h"

#include <QObject>
#include <initializer_list>

// The interface language picked during onboarding, before it is stored. Onboarding texts are read
// through it, so a pick shows at once on every page; it is stored only at completion. Main thread.
class OnboardingLocalizationController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString selectedLanguageIdentifier READ selectedLanguageIdentifier NOTIFY
                   selectedLanguageIdentifierChanged)
public:
    explicit OnboardingLocalizationController(
        AppLanguageManager& languageManager = AppLanguageManager::shared(), QObject* parent = nullptr);

    // Empty stands for Auto.
    QString selectedLanguageIdentifier() const { return m_selected; }
    QList<AppLanguageOption> availableOptions() const { return m_manager.availableOptions(); }
    QString systemResolvedIdentifier() const { return m_manager.systemResolvedIdentifier(); }
    std::optional<AppLanguageOption> systemResolvedOption() const { return m_manager.systemResolvedOption(); }
    QString effectiveLanguageIdentifier() const { return m_manager.effectiveIdentifier(m_selected); }
    bool requiresRelaunchOnCompletion() const { return m_manager.requiresRelaunch(m_selected); }

    // Changes the pick only; nothing is stored.
    void selectLanguage(const QString& identifier);

    QString string(const QString& key, const QString& defaultValue, const QString& comment = {}) const;
    QString format(const QString& key, const QString& defaultValue, const QString& comment,
                   std::initializer_list<L10n::FormatArgument> arguments) const;

    // Stores the pick when it differs from the stored choice.
    void commitLanguageSelection();
    std::expected<void, AppRelaunchError> relaunchApplication() { return m_manager.relaunchApplication(); }

Q_SIGNALS:
    void selectedLanguageIdentifierChanged(const QString& identifier);

private:
    AppLanguageManager& m_manager;
    QString m_selected;
};

#pragma once

#include "Shared/Localization/AppLanguageManager.h"
#include "Shared/Localization/L10n.h"

#include <QObject>

#include <expected>
#include <initializer_list>

// The interface language picked during an onboarding run, before it is stored, and the text
// source of every onboarding page and of the permission row: each lookup reads the picked
// language, so a pick shows at once. Nothing is stored until commitLanguageSelection().
class OnboardingLocalizationController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString selectedLanguageIdentifier READ selectedLanguageIdentifier NOTIFY
                   selectedLanguageIdentifierChanged)
public:
    explicit OnboardingLocalizationController(AppLanguageManager& languageManager, QObject* parent = nullptr);

    QString selectedLanguageIdentifier() const { return m_selectedLanguageIdentifier; }
    void selectLanguage(const QString& identifier);

    QList<AppLanguageOption> availableOptions() const { return m_languageManager.availableOptions(); }
    QString systemResolvedIdentifier() const { return m_languageManager.systemResolvedIdentifier(); }
    std::optional<AppLanguageOption> systemResolvedOption() const {
        return m_languageManager.systemResolvedOption();
    }
    QString effectiveLanguageIdentifier() const {
        return m_languageManager.effectiveIdentifier(m_selectedLanguageIdentifier);
    }
    bool requiresRelaunchOnCompletion() const {
        return m_languageManager.requiresRelaunch(m_selectedLanguageIdentifier);
    }

    // The text of `key` in the effective language; `defaultValue` when its table lacks it.
    QString string(const QString& key, const QString& defaultValue, const QString& comment = {}) const;
    QString format(const QString& key, const QString& defaultValue, const QString& comment,
                   std::initializer_list<L10n::FormatArgument> arguments) const;

    void commitLanguageSelection();
    std::expected<void, AppRelaunchError> relaunchApplication();

Q_SIGNALS:
    void selectedLanguageIdentifierChanged(const QString& identifier);

private:
    AppLanguageManager& m_languageManager;
    QString m_selectedLanguageIdentifier;
};

/*
 * Builds the consent page for crash logging entirely in its constructor, from top to bottom in the
 * column that stepColumn returns. The switch starts from the stored setting and writes to the same
 * UserDefaults on each flip, so there is no separate save step, and the button at the foot only
 * runs onNext. Texts are looked up once while building, so showing another language takes a newly
 * built page.
 */
#include "DiagnosticsOptInView.h"

#include "Features/Onboarding/DesignSystem/TolvDesignSystem.h"
#include "Features/Onboarding/Managers/OnboardingLocalizationController.h"
#include "OnboardingInfoCard.h"
#include "OnboardingPageParts.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/DiagnosticsSettings.h"
#include "Shared/Localization/Texts/OnboardingFlow.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace TD = TolvDesignSystem;

// The toggle's handler keeps a reference to defaults, which must therefore outlive this page;
// localization is used only during construction.
DiagnosticsOptInView::DiagnosticsOptInView(UserDefaults& defaults, const std::function<void()>& onBack,
                                           const std::function<void()>& onNext,
                                           const OnboardingLocalizationController& localization,
                                           QWidget* parent)
    : QWidget(parent) {
    namespace F = L10n::OnboardingFlow;
    const auto text = [&](const char* key, const QString& english) {
        return localization.string(QString::fromLatin1(key), english);
    };
    QVBoxLayout* column = OnboardingPageParts::stepColumn(this, onBack);

    OnboardingPageParts::addSymbol(column, u"doc.text.magnifyingglass", TD::Colors::secondary, this);
    column->addSpacing(24);
    OnboardingPageParts::addHeading(column, text("onboarding.diagnostics.title", F::diagnosticsTitle()),
                                    this);
    column->addSpacing(4);
    OnboardingPageParts::addBody(
        column, text("onboarding.diagnostics.description", F::diagnosticsDescription()), 340, this);
    column->addSpacing(24);

    const QString switchTitle =
        text("onboarding.diagnostics.enable-crash-logging", F::diagnosticsEnableLogging());
    auto* toggle = new QCheckBox;
    toggle->setAccessibleName(switchTitle);
    // Absent reads as on, as the logger counts it; only a flip stores a value.
    toggle->setChecked(DiagnosticsSettings::enabled.read(defaults));
    // Connected after setChecked, so setting the initial state writes nothing and an absent
    // setting stays absent until the user flips the switch.
    connect(toggle, &QCheckBox::toggled, this,
            [&defaults](bool on) { DiagnosticsSettings::enabled.write(defaults, on); });
    // m_switch only points at the toggle; the card below becomes its parent and deletes it.
    m_switch = toggle;
    auto* card = new OnboardingInfoCard(
        QStringLiteral("ant.fill"), switchTitle,
        text("onboarding.diagnostics.logs-stored-locally", F::diagnosticsLogsStoredLocally()), toggle, this);
    OnboardingPageParts::addCentred(column, card, 380);
    column->addSpacing(8);
    OnboardingPageParts::addFootnote(
        column, text("onboarding.diagnostics.privacy-note", F::diagnosticsPrivacyNote()), this);
    column->addSpacing(32);
    OnboardingPageParts::addPrimaryButton(column, text("common.next", F::next()), TD::ButtonStyle::primary,
                                          onNext, this);
}

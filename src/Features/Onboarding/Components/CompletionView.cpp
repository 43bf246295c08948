/*
 * Builds the closing onboarding page from top to bottom in its constructor: symbol, heading, text,
 * three information cards, two buttons and a key hint. Most texts are looked up in the
 * localization controller by key, together with a text from L10n, and shortcutsHint supplies the
 * wording of the keyboard card. The page keeps no state of its own; finishing is left to the
 * callbacks it was given.
 */
#include "CompletionView.h"

#include "Features/Onboarding/DesignSystem/TolvDesignSystem.h"
#include "Features/Onboarding/Managers/OnboardingLocalizationController.h"
#include "OnboardingInfoCard.h"
#include "OnboardingPageParts.h"
#include "Shared/Localization/Texts/Onboarding.h"
#include "Shared/Localization/Texts/OnboardingFlow.h"
#include "Shared/Localization/Texts/Preferences.h"
#include "Shared/Localization/Texts/Splash.h"
#include "TolvButton.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace TD = TolvDesignSystem;

QString CompletionView::shortcutsHint(const QStringList& captureShortcuts,
                                      const OnboardingLocalizationController& localization) {
    // With no shortcuts bound the joined list would be blank, so a separate sentence is used.
    if (captureShortcuts.isEmpty())
        return localization.string(QStringLiteral("onboarding.completion.no-shortcuts-hint"),
                                   L10n::OnboardingFlow::completionNoShortcutsHint());
    // The text is built with the marker %@ where the shortcuts belong, and the joined list goes
    // along as the argument for it: "Shift Super 3" and "Shift Super 4" become "Shift Super 3,
    // Shift Super 4".
    return localization.format(QStringLiteral("onboarding.completion.shortcuts-hint"),
                               L10n::OnboardingFlow::completionShortcutsHint(QStringLiteral("%@")), {},
                               {captureShortcuts.join(QStringLiteral(", "))});
}

CompletionView::CompletionView(const QStringList& captureShortcuts, const std::function<void()>& onBack,
                               const std::function<void()>& onComplete,
                               const std::function<void()>& openPreferences,
                               const OnboardingLocalizationController& localization, QWidget* parent)
    : QWidget(parent) {
    namespace F = L10n::OnboardingFlow;
    // Captures by reference, so it may be called only while the constructor runs and must not be
    // handed to a signal handler.
    const auto text = [&](const char* key, const QString& english) {
        return localization.string(QString::fromLatin1(key), english);
    };
    QVBoxLayout* column = OnboardingPageParts::stepColumn(this, onBack);

    QColor green = TD::Colors::green();
    // Only this local copy is made slightly see-through; the palette colour itself stays as it is.
    green.setAlphaF(0.85);
    OnboardingPageParts::addSymbol(column, u"checkmark.circle", green, this);
    column->addSpacing(20);
    OnboardingPageParts::addHeading(column, text("onboarding.completion.title", F::completionTitle()), this);
    column->addSpacing(4);
    OnboardingPageParts::addBody(
        column, text("onboarding.completion.description", F::completionDescription()), 340, this);
    column->addSpacing(20);

    // The cards get a parent widget of their own so that they can be centred as one block 380
    // wide, with 10 between them and no outer margin.
    auto* cards = new QWidget(this);
    auto* cardStack = new QVBoxLayout(cards);
    cardStack->setContentsMargins(0, 0, 0, 0);
    cardStack->setSpacing(10);
    cardStack->addWidget(new OnboardingInfoCard(
        QStringLiteral("menubar.arrow.up.rectangle"),
        text("onboarding.completion.menu-bar", F::completionMenuBar()),
        text("onboarding.completion.menu-bar-hint", F::completionMenuBarHint()), nullptr, cards));
    cardStack->addWidget(new OnboardingInfoCard(
        QStringLiteral("keyboard"), text("preferences.tab.shortcuts", L10n::Preferences::shortcutsTab()),
        shortcutsHint(captureShortcuts, localization), nullptr, cards));
    cardStack->addWidget(new OnboardingInfoCard(
        QStringLiteral("gearshape"), text("common.preferences", F::preferences()),
        text("onboarding.completion.preferences-hint", F::completionPreferencesHint()), nullptr, cards));
    OnboardingPageParts::addCentred(column, cards, 380);
    column->addSpacing(32);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addStretch();
    const QString openTitle = text("onboarding.completion.open-preferences", F::openPreferences());
    auto* open = new QPushButton(openTitle, this);
    open->setFlat(true);
    open->setAccessibleName(openTitle);
    open->setCursor(Qt::PointingHandCursor);
    open->setFont(TD::Typography::systemFont(13, QFont::Medium));
    open->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }")
                            .arg(TD::Colors::tertiary(TD::currentScheme()).name()));
    // The callbacks are copied into the handler, since the references passed to the constructor
    // may be gone by the time of a click. Either may be empty and is then passed over.
    connect(open, &QAbstractButton::clicked, this, [openPreferences, onComplete] {
        if (openPreferences)
            openPreferences();
        if (onComplete)
            onComplete();
    });
    row->addWidget(open);
    // Passes onComplete alone, so this way of finishing does not call openPreferences.
    OnboardingPageParts::addPrimaryButton(
        row, text("onboarding.completion.get-started", L10n::Onboarding::getStarted()),
        TD::ButtonStyle::success, onComplete, this);
    row->addStretch();
    column->addLayout(row);
    column->addSpacing(10);
    auto* hint = new ToneLabel(text("splash.press-enter", L10n::Splash::pressEnter()),
                               TD::Typography::systemFont(11), TD::Colors::quaternary, this);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
}

#include "ConfigAccessView.h"

#include "Features/Onboarding/Components/OnboardingStepContainer.h"
#include "Features/Onboarding/Components/PermissionRow.h"
#include "Features/Onboarding/DesignSystem/TolvDesignSystem.h"
#include "Features/Onboarding/Managers/OnboardingLocalizationController.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Localization/L10n.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

using TolvDesignSystem::ColorToken;

namespace {

QLabel* label(const QString& text, int pixels, QColor color, QWidget* parent, bool bold = false) {
    auto* l = new QLabel(text, parent);
    QFont f;
    f.setPixelSize(pixels);
    f.setBold(bold);
    l->setFont(f);
    l->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(TolvDesignSystem::cssColor(color)));
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    return l;
}

} // namespace

ConfigAccessView::ConfigAccessView(Dependencies dependencies, std::function<void()> onBack,
                                   std::function<void()> onComplete, std::function<void()> onSkip,
                                   QWidget* parent)
    : QWidget(parent), m_deps(std::move(dependencies)), m_onComplete(std::move(onComplete)),
      m_onSkip(std::move(onSkip)) {
    OnboardingLocalizationController& t = *m_deps.localization;
    const ColorScheme scheme = m_deps.scheme;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_symbol = new QLabel(content);
    m_symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(m_symbol);
    column->addSpacing(18);
    auto* title = label(t.string("onboarding.config-access.title", "Set Up config.toml"), 24,
                        TolvDesignSystem::color(ColorToken::primary, scheme), content, true);
    title->setFont(TolvDesignSystem::Typography::heading());
    column->addWidget(title);
    column->addSpacing(4);
    auto* subtitle = label(
        t.string("onboarding.config-access.subtitle",
                 "Zelk Rovozizoro uses a TOML file for portable settings, backups, and dotfile workflows."),
        13, TolvDesignSystem::Typography::bodyColor(scheme), content);
    subtitle->setMaximumWidth(360);
    column->addWidget(subtitle, 0, Qt::AlignHCenter);
    column->addSpacing(22);
    m_row = new PermissionRow(
        QStringLiteral("folder.fill"), t.string("onboarding.config-access.folder-title", "Config Folder"),
        t.string("onboarding.config-access.folder-card-description", "Required for config.toml"),
        PermissionRowStatus::granted(), true, t, scheme, content);
    m_row->setMaximumWidth(430);
    connect(m_row, &PermissionRow::grantRequested, this, &ConfigAccessView::runGrant);
    column->addWidget(m_row, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    auto* details = label(t.string("onboarding.config-access.folder-description",
                                   "Grant access once. Zelk Rovozizoro will create config.toml if needed and "
                                   "apply valid direct edits on launch.") +
                              u' ' +
                              t.string("onboarding.config-access.privacy-note",
                                       "This only grants Zelk Rovozizoro access to its config folder. It "
                                       "does not import secrets or scan your files."),
                          11, TolvDesignSystem::color(ColorToken::tertiary, scheme), content);
    details->setMaximumWidth(420);
    column->addWidget(details, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    auto* path = label(m_deps.suggestedDirectory, 11, TolvDesignSystem::color(ColorToken::quaternary, scheme),
                       content);
    path->setWordWrap(false);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    path->setFont(mono);
    column->addWidget(path);
    column->addSpacing(10);
    m_status = label({}, 11, QColor(52, 199, 89), content);
    m_error = label({}, 11, QColor(255, 149, 0), content);
    m_error->setMaximumWidth(380);
    column->addWidget(m_status);
    column->addWidget(m_error, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_later = new QPushButton(t.string("onboarding.config-access.later", "Later"), content);
    m_later->setFlat(true);
    m_later->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }")
            .arg(TolvDesignSystem::cssColor(TolvDesignSystem::color(ColorToken::tertiary, scheme))));
    connect(m_later, &QPushButton::clicked, this, [this] {
        if (m_onSkip)
            m_onSkip();
    });
    m_primary =
        new TolvDesignSystem::CapsuleButton({}, TolvDesignSystem::ButtonStyle::primary, scheme, content);
    connect(m_primary, &QPushButton::clicked, this, &ConfigAccessView::primaryAction);
    buttons->addStretch();
    buttons->addWidget(m_later);
    buttons->addWidget(m_primary);
    buttons->addStretch();
    column->addLayout(buttons);
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &ConfigAccessView::primaryAction);
    }

    m_frame = new OnboardingStepContainer(content, std::move(onBack), scheme, this);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(m_frame);
    m_isGranted = !(m_deps.needsUserSelectedConfigAccess && m_deps.needsUserSelectedConfigAccess());
    refresh();
}

QAbstractButton* ConfigAccessView::backButton() const {
    return static_cast<OnboardingStepContainer*>(m_frame)->backButton();
}

void ConfigAccessView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A permission stored since the page was made shows.
    m_isGranted = !(m_deps.needsUserSelectedConfigAccess && m_deps.needsUserSelectedConfigAccess());
    refresh();
}

void ConfigAccessView::refresh() {
    OnboardingLocalizationController& t = *m_deps.localization;
    const QString grantTitle = t.string("onboarding.permissions.grant-access", "Grant Access");
    m_symbol->setPixmap(QPixmap::fromImage(
        SymbolImage::image(m_isGranted ? QStringLiteral("checkmark.seal") : QStringLiteral("gearshape.2"), 44,
                           m_isGranted ? QColor(52, 199, 89, 217)
                                       : TolvDesignSystem::color(ColorToken::secondary, m_deps.scheme),
                           devicePixelRatioF())));
    m_row->setStatus(m_isGranted ? PermissionRowStatus::granted()
                                 : PermissionRowStatus::needsAction(grantTitle));
    m_primary->setText(m_isGranted ? t.string("common.continue", "Continue") : grantTitle);
    m_primary->updateGeometry();
    m_status->setText(m_statusMessage);
    m_status->setVisible(!m_statusMessage.isEmpty());
    m_error->setText(m_errorMessage);
    m_error->setVisible(!m_errorMessage.isEmpty());
}

void ConfigAccessView::primaryAction() {
    if (m_isGranted) {
        if (m_onComplete)
            m_onComplete();
        return;
    }
    runGrant();
}

QString ConfigAccessView::importFailureMessage(const ZelkConfigurationAutoImportResult& result) {
    if (result.errorMessage)
        return *result.errorMessage;
    if (result.importResult)
        for (const ZelkConfigurationIssue& issue : result.importResult->issues)
            if (issue.severity == ZelkConfigurationIssueSeverity::error)
                return issue.message;
    return L10n::PreferencesAdvanced::openConfigUnavailable();
}

void ConfigAccessView::runGrant() {
    if (!m_deps.grant)
        return;
    m_errorMessage.clear();
    const auto granted = m_deps.grant(
        L10n::PreferencesAdvanced::configDirectoryPanelOnboardingMessage(m_deps.suggestedDirectory));
    if (!granted) {
        m_errorMessage = granted.error().localizedDescription();
    } else if (*granted) {
        m_isGranted = !(m_deps.needsUserSelectedConfigAccess && m_deps.needsUserSelectedConfigAccess());
        m_statusMessage =
            m_deps.localization->string("onboarding.config-access.ready", "config.toml is ready.");
        if ((*granted)->autoImportResult.status == ZelkConfigurationAutoImportStatus::failed)
            m_errorMessage = importFailureMessage((*granted)->autoImportResult);
    }
    refresh();
}

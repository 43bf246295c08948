/*
 * Shows the onboarding page that asks for access to the configuration folder and leads on once it
 * is given. The constructor builds the widgets, and refresh fills the changing ones from
 * m_isGranted, m_statusMessage and m_errorMessage. The primary button and the Return keys go to
 * primaryAction, which either completes the step or calls grant; the answer comes back to granted,
 * which updates the state and calls refresh again. Permission checks, the suggested path and the
 * request itself run through the Services functions.
 */
#include "ConfigAccessView.h"

#include "Features/Onboarding/DesignSystem/TolvDesignSystem.h"
#include "Features/Onboarding/Managers/OnboardingLocalizationController.h"
#include "OnboardingPageParts.h"
#include "OnboardingStepContainer.h"
#include "PermissionRow.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Services/Configuration/ZelkConfigurationService.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/Onboarding.h"
#include "Shared/Localization/Texts/PreferencesAdvanced.h"
#include "TolvButton.h"
#include "ToneLabel.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

namespace TD = TolvDesignSystem;

// Binds the page to the shared configuration service; a caller can pass other functions instead.
// All three must be set, because the page calls them without testing for an empty function.
ConfigAccessView::Services ConfigAccessView::productionServices() {
    Services s;
    s.needsUserSelectedConfigAccess = [] {
        return ZelkConfigurationService::shared().needsUserSelectedConfigAccess();
    };
    s.suggestedDirectoryPath = [] {
        return ZelkConfigurationService::shared().suggestedConfigDirectoryURL().toLocalFile();
    };
    s.grant = [](const QString& message, const std::function<void(ZelkConfigurationGrantAnswer)>& answered) {
        ZelkConfigurationAccessGranting::grantSuggestedConfigAccess(ZelkConfigurationService::shared(),
                                                                    answered, {}, message, {});
    };
    return s;
}

// Looks for the most specific text first: the result's own message, then the first issue with
// severity error, then a general sentence. Issues of other severities are passed over, even when
// they are listed first.
QString ConfigAccessView::importFailureMessage(const ZelkConfigurationAutoImportResult& result) {
    if (result.errorMessage)
        return *result.errorMessage;
    if (result.importResult)
        for (const ZelkConfigurationIssue& issue : result.importResult->issues)
            if (issue.severity == ZelkConfigurationIssueSeverity::error)
                return issue.message;
    return L10n::PreferencesAdvanced::openConfigUnavailable();
}

ConfigAccessView::ConfigAccessView(Services services, const std::function<void()>& onBack,
                                   std::function<void()> onComplete, const std::function<void()>& onSkip,
                                   const OnboardingLocalizationController& localization, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_onComplete(std::move(onComplete)),
      m_localization(localization) {
    namespace O = L10n::Onboarding;
    const auto text = [this](const char* key, const QString& english) {
        return m_localization.string(QString::fromLatin1(key), english);
    };
    // Has to be known before the refresh at the end of the constructor, which chooses symbol, row
    // status and button title by it.
    m_isGranted = !m_services.needsUserSelectedConfigAccess();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new OnboardingStepContainer(onBack, this);
    outer->addWidget(frame);
    QVBoxLayout* column = frame->content();

    m_symbol = new QLabel(this);
    m_symbol->setAlignment(Qt::AlignCenter);
    m_symbol->setFixedHeight(52);
    column->addWidget(m_symbol);
    column->addSpacing(18);
    auto* title = new ToneLabel(text("onboarding.config-access.title", O::configAccessTitle()),
                                TD::Typography::heading(), TD::Colors::primary, this);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addSpacing(4);
    auto* subtitle = new ToneLabel(text("onboarding.config-access.subtitle", O::configAccessSubtitle()),
                                   TD::Typography::body(), TD::Typography::bodyColor, this);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    // Wrapped lines take the column's width: an aligned item would get only its one-line hint.
    column->addWidget(subtitle);
    column->addSpacing(22);
    // The granted status is a placeholder that refresh replaces before the constructor ends. The
    // row's own action calls grant directly, without the check for a permission already given that
    // primaryAction makes.
    m_row = new PermissionRow(
        QStringLiteral("folder.fill"),
        text("onboarding.config-access.folder-title", O::configAccessFolderTitle()),
        text("onboarding.config-access.folder-card-description", O::configAccessFolderCardDescription()),
        PermissionRowStatus::granted(), true, [this] { grant(); }, m_localization, this);
    OnboardingPageParts::addCentred(column, m_row, 430);
    column->addSpacing(10);

    QFont caption = TD::Typography::systemFont(10);
    auto* details = new ToneLabel(
        text("onboarding.config-access.folder-description", O::configAccessFolderDescription()) + u' ' +
            text("onboarding.config-access.privacy-note", O::configAccessPrivacyNote()),
        caption, TD::Colors::tertiary, this);
    details->setAlignment(Qt::AlignCenter);
    details->setWordWrap(true);
    column->addWidget(details);
    column->addSpacing(8);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(10);
    const QString path = m_services.suggestedDirectoryPath();
    // A path wider than 420 pixels loses its middle, so its start and end stay readable; the
    // accessible name still carries it whole.
    auto* pathLabel = new ToneLabel(QFontMetrics(mono).elidedText(path, Qt::ElideMiddle, 420), mono,
                                    TD::Colors::quaternary, this);
    pathLabel->setAlignment(Qt::AlignCenter);
    pathLabel->setAccessibleName(path);
    column->addWidget(pathLabel, 0, Qt::AlignHCenter);

    m_status = new QLabel(this);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setStyleSheet(QStringLiteral("color: %1;").arg(TD::Colors::green().name()));
    m_error = new QLabel(this);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(TD::Colors::orange().name()));
    column->addSpacing(10);
    column->addWidget(m_status, 0, Qt::AlignHCenter);
    column->addWidget(m_error);
    column->addSpacing(24);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    auto* later = new TolvButton(text("onboarding.config-access.later", O::configAccessLater()),
                                 TD::ButtonStyle::secondary, this);
    connect(later, &QAbstractButton::clicked, this, [onSkip] {
        if (onSkip)
            onSkip();
    });
    buttons->addWidget(later);
    m_primary = new TolvButton(QString(), TD::ButtonStyle::primary, this);
    connect(m_primary, &QAbstractButton::clicked, this, &ConfigAccessView::primaryAction);
    buttons->addWidget(m_primary);
    buttons->addStretch();
    column->addLayout(buttons);
    // Qt reports the main Return key and the keypad's Enter as different keys, so each gets its
    // own shortcut.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // Window context lets the key work wherever the focus is in this window, not just inside
        // this page.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &ConfigAccessView::primaryAction);
    }
    // Has to come last, since it writes to the labels, row and button created above.
    refresh();
}

void ConfigAccessView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A permission stored since the page was made shows at once.
    m_isGranted = !m_services.needsUserSelectedConfigAccess();
    refresh();
}

// Writes the whole changing part of the page at once, so a change to the permission flag or either
// message must be followed by a call here. Empty messages hide their labels, and accessible names
// are set along with the texts so that the two cannot drift apart.
void ConfigAccessView::refresh() {
    const ColorScheme scheme = TD::currentScheme();
    QColor green = TD::Colors::green();
    green.setAlphaF(0.85);
    m_symbol->setPixmap(QPixmap::fromImage(
        SymbolImage::image(m_isGranted ? u"checkmark.seal" : u"gearshape.2", 44,
                           m_isGranted ? green : TD::Colors::secondary(scheme), devicePixelRatioF())));
    m_row->setStatus(m_isGranted ? PermissionRowStatus::granted()
                                 : PermissionRowStatus::needsAction(m_localization.string(
                                       QStringLiteral("onboarding.permissions.grant-access"),
                                       L10n::Onboarding::grantAccess())));
    const QString primary =
        m_isGranted ? m_localization.string(QStringLiteral("common.continue"), L10n::Common::continueAction())
                    : m_localization.string(QStringLiteral("onboarding.permissions.grant-access"),
                                            L10n::Onboarding::grantAccess());
    m_primary->setText(primary);
    m_primary->setAccessibleName(primary);
    m_primary->updateGeometry();
    m_status->setText(m_statusMessage);
    m_status->setAccessibleName(m_statusMessage);
    m_status->setVisible(!m_statusMessage.isEmpty());
    m_error->setText(m_errorMessage);
    m_error->setAccessibleName(m_errorMessage);
    m_error->setVisible(!m_errorMessage.isEmpty());
}

void ConfigAccessView::primaryAction() {
    if (m_isGranted) {
        if (m_onComplete)
            m_onComplete();
        return;
    }
    grant();
}

void ConfigAccessView::grant() {
    // An old error is cleared and taken off the page before the request, so it does not stand
    // beside a new attempt; the status message is left as it is.
    m_errorMessage.clear();
    refresh();
    // The dialog's texts are the running language's, not the previewed one.
    const QString message =
        L10n::PreferencesAdvanced::configDirectoryPanelOnboardingMessage(m_services.suggestedDirectoryPath());
    // The answer may arrive after the page is gone, so the callback holds a QPointer, which turns
    // null when the widget is destroyed, and the answer is then dropped.
    m_services.grant(message,
                     [self = QPointer<ConfigAccessView>(this)](const ZelkConfigurationGrantAnswer& result) {
                         if (self)
                             self->granted(result);
                     });
}

// Tells three answers apart: an error shows its description, a value means a grant was made, and
// success without a value changes neither the flag nor the messages.
void ConfigAccessView::granted(const ZelkConfigurationGrantAnswer& result) {
    if (!result) {
        m_errorMessage = result.error().localizedDescription();
    } else if (*result) {
        // The service is asked again rather than taking the grant as proof, so the page shows what
        // the service reports.
        m_isGranted = !m_services.needsUserSelectedConfigAccess();
        m_statusMessage = m_localization.string(QStringLiteral("onboarding.config-access.ready"),
                                                L10n::Onboarding::configAccessReady());
        // A failed import does not undo the permission: the ready message and the error then show
        // together, and the primary button still follows m_isGranted.
        if ((*result)->autoImportResult.status == ZelkConfigurationAutoImportStatus::failed)
            m_errorMessage = importFailureMessage((*result)->autoImportResult);
    }
    refresh();
}

/*
 * Shows the permission rows and keeps them, and the Next button, in step with the last snapshot
 * read. The static rows() turns a snapshot into row models; the constructor makes one
 * PermissionRow from each, and apply() later runs rows() again and passes only descriptions and
 * statuses on to the same widgets. Reads start when the page is shown, when the application
 * becomes active and after a row's button is pressed. Answers may come late, so a generation
 * counter lets only the newest read reach apply().
 */
#include "PermissionsView.h"

#include "Features/Onboarding/DesignSystem/TolvDesignSystem.h"
#include "Features/Onboarding/Managers/OnboardingLocalizationController.h"
#include "OnboardingPageParts.h"
#include "PermissionRow.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/Onboarding.h"
#include "Shared/Localization/Texts/OnboardingFlow.h"
#include "Shared/Localization/Texts/PermissionRow.h"
#include "TolvButton.h"

#include <QGuiApplication>
#include <QPointer>
#include <QVBoxLayout>

namespace TD = TolvDesignSystem;

// Depends on nothing but its arguments and returns the same rows in the same order for any
// snapshot. apply() pairs models with widgets by index and relies on that, so a row must not be
// left out or moved according to state.
QList<PermissionsView::RowModel> PermissionsView::rows(const Snapshot& s,
                                                       const OnboardingLocalizationController& localization) {
    namespace F = L10n::OnboardingFlow;
    namespace O = L10n::Onboarding;
    const auto text = [&](const char* key, const QString& english) {
        return localization.string(QString::fromLatin1(key), english);
    };
    const QString grant = text("onboarding.permissions.grant-access", O::grantAccess());
    const auto simple = [&](bool granted) {
        return granted ? PermissionRowStatus::granted() : PermissionRowStatus::needsAction(grant);
    };
    const QString unavailable = text("onboarding.permissions.unavailable", O::unavailable());
    const QString refresh = text("onboarding.permissions.refresh-status", O::refreshStatus());

    // Of kind granted, so it brings no button, but with its own word in the badge. The screen and
    // accessibility rows use it where the save folder and microphone say granted.
    const PermissionRowStatus available =
        PermissionRowStatus::available(text("permission-row.available", L10n::PermissionRow::available()));
    PermissionRowStatus screen = PermissionRowStatus::needsAction(grant);
    if (s.screenRecording == ScreenRecording::granted)
        screen = available;
    else if (s.screenRecording == ScreenRecording::blockedByIdentity)
        screen = PermissionRowStatus::blocked(unavailable, refresh);

    // Starts as granted, which is what the authorized case keeps; the other cases replace it.
    PermissionRowStatus notifications = PermissionRowStatus::granted();
    switch (s.notifications) {
    case Notifications::unavailable:
        notifications = PermissionRowStatus::blocked(unavailable, refresh);
        break;
    case Notifications::notDetermined:
        notifications = PermissionRowStatus::needsAction(grant);
        break;
    case Notifications::authorized:
        break;
    case Notifications::denied:
        notifications =
            PermissionRowStatus::blocked(text("onboarding.permissions.turned-off", F::turnedOff()),
                                         text("common.open-settings", L10n::Common::openSettings()));
        break;
    }
    // Shared by the two required rows. The screen row swaps it for an explanation while it is
    // blocked by identity, which is why apply() has to renew descriptions as well as statuses.
    const QString forCaptures =
        text("onboarding.permissions.required-for-captures", O::requiredForCaptures());
    return {
        {Row::screenRecording, "rectangle.dashed.badge.record",
         text("onboarding.permissions.screen-recording", O::screenRecording()),
         s.screenRecording == ScreenRecording::blockedByIdentity
             ? text("onboarding.permissions.identity-blocked-description",
                    O::screenRecordingIdentityBlocked())
             : forCaptures,
         true, screen},
        {Row::saveFolder, "folder.fill", text("onboarding.permissions.save-folder", O::saveFolder()),
         forCaptures, true, simple(s.saveFolder)},
        {Row::microphone, "mic.fill", text("onboarding.permissions.microphone", O::microphone()),
         text("onboarding.permissions.optional-voice-recording", O::optionalForVoiceRecording()), false,
         simple(s.microphone)},
        {Row::accessibility, "hand.raised.fill",
         text("onboarding.permissions.accessibility", O::accessibility()),
         text("onboarding.permissions.optional-element-capture", O::optionalForElementCapture()), false,
         s.accessibility ? available : PermissionRowStatus::needsAction(grant)},
        {Row::notifications, "bell.badge.fill",
         text("onboarding.permissions.notifications", F::notifications()),
         text("onboarding.permissions.optional-notifications", F::optionalNotifications()), false,
         notifications},
    };
}

PermissionsView::PermissionsView(Services services, const std::function<void()>& onBack,
                                 const std::function<void()>& onNext,
                                 const OnboardingLocalizationController& localization, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_localization(localization) {
    namespace F = L10n::OnboardingFlow;
    const auto text = [&](const char* key, const QString& english) {
        return localization.string(QString::fromLatin1(key), english);
    };
    QVBoxLayout* column = OnboardingPageParts::stepColumn(this, onBack);
    OnboardingPageParts::addSymbol(column, u"lock.shield", TD::Colors::secondary, this);
    column->addSpacing(24);
    OnboardingPageParts::addHeading(column, text("onboarding.permissions.title", F::permissionsTitle()),
                                    this);
    column->addSpacing(4);
    OnboardingPageParts::addBody(column, text("onboarding.permissions.subtitle", F::permissionsSubtitle()),
                                 340, this);
    column->addSpacing(24);
    auto* list = new QWidget(this);
    auto* stack = new QVBoxLayout(list);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    // m_snapshot still holds its defaults here, so the rows begin in the state of nothing granted
    // until a read answers.
    for (const RowModel& model : rows(m_snapshot, localization)) {
        auto* row = new PermissionRow(
            model.icon, model.title, model.description, model.status, model.required,
            [this, which = model.row] {
                // Tested against m_snapshot at the time of the click, not the one the row was
                // built from. In this state the button offers to refresh the status, so it reads
                // again and does not call act.
                if (which == Row::screenRecording &&
                    m_snapshot.screenRecording == ScreenRecording::blockedByIdentity) {
                    refreshPermissions();
                    return;
                }
                // act gets the snapshot because one row can stand for different actions:
                // notifications ask for a grant when not determined, but offer the settings when
                // denied.
                if (m_services.act)
                    m_services.act(which, m_snapshot);
                // Reads as soon as act returns. What the user changes later in the desktop's
                // settings is picked up by the read on activation.
                refreshPermissions();
            },
            localization, list);
        m_rows << row;
        stack->addWidget(row);
    }
    OnboardingPageParts::addCentred(column, list, 420);
    column->addSpacing(32);
    m_next = OnboardingPageParts::addPrimaryButton(column, text("common.next", F::next()),
                                                   TD::ButtonStyle::primary, onNext, this);
    // Changes made in the desktop's settings show when the user comes back.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // A hidden page skips this read, since showEvent starts one when the page appears.
        if (state == Qt::ApplicationActive && isVisible())
            refreshPermissions();
    });
    // The rows already show these statuses, so the effect here is on Next: it stays disabled until
    // a read reports both required permissions. It needs m_next, so it follows the button's
    // creation.
    apply(m_snapshot);
}

void PermissionsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshPermissions();
}

void PermissionsView::refreshPermissions() {
    if (!m_services.read)
        return;
    // Each read takes a new number. If read 1 is still running when the user comes back and read 2
    // starts, the answer to 1 finds m_generation at 2 and is dropped, whichever arrives first.
    const quint64 generation = ++m_generation;
    // The answer may come after the page is gone; the QPointer is null by then and the answer is
    // ignored.
    QPointer<PermissionsView> self(this);
    m_services.read([self, generation](Snapshot answer) {
        if (self && generation == self->m_generation)
            self->apply(answer);
    });
}

void PermissionsView::apply(const Snapshot& snapshot) {
    m_snapshot = snapshot;
    const QList<RowModel> models = rows(snapshot, m_localization);
    for (qsizetype i = 0; i < models.size() && i < m_rows.size(); ++i) {
        m_rows[i]->setDescription(models[i].description);
        m_rows[i]->setStatus(models[i].status);
    }
    // Next follows hasScreenRecordingPermission and saveFolder, while the screen row's look
    // follows the screenRecording state, so whoever fills a Snapshot has to set both screen
    // fields.
    m_next->setEnabled(requiredPermissionsGranted(snapshot));
}

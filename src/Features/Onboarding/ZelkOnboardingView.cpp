#include "ZelkOnboardingView.h"

#include "Components/OnboardingSymbolTile.h"
#include "Components/PermissionRow.h"
#include "DesignSystem/OnboardingSurfaceBackground.h"
#include "DesignSystem/TolvDesignSystem.h"
#include "DesignSystem/ZelkOnboardingMetrics.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/L10n.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

using TolvDesignSystem::ColorToken;

namespace {

QLabel* styledLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(TolvDesignSystem::cssColor(color)));
    return label;
}

QFont pixelFont(int pixels, QFont::Weight weight = QFont::Normal) {
    QFont f;
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

// The key caps of a feature row: one accessible element named by its caps ("Super Shift A").
class ShortcutKeycaps : public QWidget {
public:
    ShortcutKeycaps(QStringList keys, ColorScheme scheme, QWidget* parent)
        : QWidget(parent), m_keys(std::move(keys)), m_scheme(scheme) {
        setAccessibleName(m_keys.join(u' '));
        setFixedSize(sizeHint());
    }
    QSize sizeHint() const override {
        const QFontMetrics fm(capFont());
        int w = 0;
        for (const QString& key : m_keys)
            w += std::max(20, fm.horizontalAdvance(key) + 10) + 3;
        return {std::max(0, w - 3), 20};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(capFont());
        const QFontMetrics fm(capFont());
        double x = 0;
        for (const QString& key : m_keys) {
            const QRectF cap(x, 0, std::max(20, fm.horizontalAdvance(key) + 10), 20);
            p.setPen(QPen(TolvDesignSystem::color(ColorToken::cardStroke, m_scheme), 1));
            p.setBrush(TolvDesignSystem::color(ColorToken::secondaryButtonFill, m_scheme));
            p.drawRoundedRect(cap.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
            p.setPen(TolvDesignSystem::color(ColorToken::secondary, m_scheme));
            p.drawText(cap, Qt::AlignCenter, key);
            x += cap.width() + 3;
        }
    }

private:
    static QFont capFont() { return pixelFont(11, QFont::Medium); }
    QStringList m_keys;
    ColorScheme m_scheme;
};

// The rounded card behind the feature rows, with a divider before every row but the first.
class FeatureCard : public QWidget {
public:
    FeatureCard(ColorScheme scheme, QWidget* parent) : QWidget(parent), m_scheme(scheme) {}
    QList<QWidget*> rows;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(TolvDesignSystem::color(ColorToken::cardStroke, m_scheme), 1));
        p.setBrush(TolvDesignSystem::color(ColorToken::cardFill, m_scheme));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        for (int i = 1; i < rows.size(); ++i)
            p.fillRect(QRect(64, rows[i]->geometry().top(), width() - 64, 1),
                       TolvDesignSystem::color(ColorToken::divider, m_scheme));
    }

private:
    ColorScheme m_scheme;
};

struct Feature {
    const char* id;
    const char* icon;
    QString title;
    QString detail;
    std::optional<GlobalShortcutKind> shortcut;
};

QList<Feature> features() {
    return {
        {"area", "viewfinder", L10n::Onboarding::completionAreaCaptureTitle(),
         L10n::Onboarding::completionAreaCaptureDetail(), GlobalShortcutKind::area},
        {"recording", "record.circle", L10n::Onboarding::completionScreenRecordingTitle(),
         L10n::Onboarding::completionScreenRecordingDetail(), GlobalShortcutKind::recording},
        {"ocr", "text.viewfinder", L10n::Onboarding::completionOcrTitle(),
         L10n::Onboarding::completionOcrDetail(), GlobalShortcutKind::ocr},
        {"menubar", "menubar.rectangle", L10n::Onboarding::completionMenubarHubTitle(),
         L10n::Onboarding::completionMenubarHubDetail(), std::nullopt},
    };
}

} // namespace

ZelkOnboardingView::PermissionPresentation
ZelkOnboardingView::permissionPresentation(const ScreenRecordingPermissionStatus& status,
                                           bool requiresRelaunch) {
    using Kind = ScreenRecordingPermissionStatus::Kind;
    switch (status.kind()) {
    case Kind::notGranted:
        return {L10n::Onboarding::requiredForCaptures(),
                PermissionRowStatus::needsAction(L10n::Onboarding::grantAccess()),
                PermissionAction::requestPermission};
    case Kind::granted:
        if (requiresRelaunch)
            return {L10n::Onboarding::relaunchToActivateDescription(),
                    PermissionRowStatus::needsAction(L10n::Onboarding::relaunchToActivateAction()),
                    PermissionAction::relaunch};
        return {L10n::Onboarding::requiredForCaptures(), PermissionRowStatus::granted(),
                PermissionAction::nothing};
    case Kind::grantedButUnavailableDueToAppIdentity:
        return {
            status.summary(),
            PermissionRowStatus::blocked(L10n::Onboarding::unavailable(), L10n::Onboarding::refreshStatus()),
            PermissionAction::checkPermission};
    }
    return {};
}

ZelkOnboardingView::ZelkOnboardingView(Dependencies dependencies, std::function<void()> onDismiss,
                                       QWidget* parent)
    : QWidget(parent), m_deps(std::move(dependencies)), m_onDismiss(std::move(onDismiss)) {
    const ColorScheme scheme = m_deps.scheme;
    m_background = new OnboardingSurfaceBackground(scheme, this);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // scrolls without indicators
    m_scroll->setWidgetResizable(true);
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget "
                       "{ background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);

    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    page->setObjectName(QStringLiteral("onboardingScrollPage"));
    auto* centred = new QHBoxLayout(page);
    centred->setContentsMargins(40, 52, 40, 36);
    auto* columnWidget = new QWidget(page);
    columnWidget->setMaximumWidth(static_cast<int>(ZelkOnboardingMetrics::contentWidth));
    auto* column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    centred->addStretch();
    centred->addWidget(columnWidget, 100);
    centred->addStretch();

    auto* icon = new QLabel(columnWidget);
    icon->setPixmap(QApplication::windowIcon().pixmap(QSize(72, 72), devicePixelRatioF()));
    icon->setFixedSize(72, 72);
    icon->setScaledContents(true);
    icon->setAccessibleName(QString());
    column->addStretch();
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto* title = styledLabel(L10n::Splash::welcomeTitle(), TolvDesignSystem::Typography::heading(),
                              TolvDesignSystem::color(ColorToken::primary, scheme), columnWidget);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    column->addSpacing(4);
    auto* subtitle = styledLabel(L10n::Onboarding::welcomeSubtitle(), TolvDesignSystem::Typography::body(),
                                 TolvDesignSystem::Typography::bodyColor(scheme), columnWidget);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);
    column->addSpacing(28);
    column->addWidget(buildFeatureList(columnWidget));
    column->addSpacing(12);

    const PermissionPresentation permission = permissionPresentation(
        m_deps.permissionStatus ? m_deps.permissionStatus() : ScreenRecordingPermissionStatus::notGranted(),
        m_deps.requiresRelaunchToActivate && m_deps.requiresRelaunchToActivate());
    m_permissionRow = new PermissionRow(QStringLiteral("rectangle.dashed.badge.record"),
                                        L10n::Onboarding::screenRecording(), permission.description,
                                        permission.status, true, *m_deps.localization, scheme, columnWidget);
    connect(m_permissionRow, &PermissionRow::grantRequested, this,
            &ZelkOnboardingView::handleScreenRecordingAction);
    column->addWidget(m_permissionRow);
    column->addSpacing(28);

    m_getStarted = new TolvDesignSystem::CapsuleButton(
        L10n::Onboarding::getStarted(), TolvDesignSystem::ButtonStyle::primary, scheme, columnWidget);
    connect(m_getStarted, &QPushButton::clicked, this, &ZelkOnboardingView::getStarted);
    column->addWidget(m_getStarted, 0, Qt::AlignHCenter);
    column->addStretch();
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &ZelkOnboardingView::getStarted);
    }

    m_scroll->setWidget(page);
}

QWidget* ZelkOnboardingView::buildFeatureList(QWidget* parent) {
    const ColorScheme scheme = m_deps.scheme;
    auto* card = new FeatureCard(scheme, parent);
    auto* list = new QVBoxLayout(card);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (const Feature& f : features()) {
        auto* row = new QWidget(card);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(16, 12, 16, 12);
        h->setSpacing(12);
        h->addWidget(new OnboardingSymbolTile(QString::fromLatin1(f.icon), scheme, 36, 8, 18, row), 0,
                     Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(styledLabel(f.title, pixelFont(13, QFont::DemiBold),
                                     TolvDesignSystem::color(ColorToken::primary, scheme), row));
        auto* detail =
            styledLabel(f.detail, pixelFont(12), TolvDesignSystem::color(ColorToken::tertiary, scheme), row);
        detail->setWordWrap(true);
        texts->addWidget(detail);
        h->addLayout(texts, 1);
        h->addSpacing(12);
        // Read as the panel is built: it does not follow later changes of the bindings.
        const auto caps = f.shortcut && m_deps.keyCaps ? m_deps.keyCaps(*f.shortcut) : std::nullopt;
        if (caps && !caps->isEmpty()) {
            m_keyCaps.insert(QString::fromLatin1(f.id), *caps);
            h->addWidget(new ShortcutKeycaps(*caps, scheme, row), 0, Qt::AlignVCenter);
        }
        list->addWidget(row);
        card->rows << row;
    }
    return card;
}

QStringList ZelkOnboardingView::keyCapsOf(const QString& featureId) const {
    return m_keyCaps.value(featureId);
}

void ZelkOnboardingView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_background->setGeometry(rect());
    m_scroll->setGeometry(rect());
}

void ZelkOnboardingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_checkedOnAppearance || !m_deps.checkPermission)
        return;
    m_checkedOnAppearance = true;
    // A grant made in the desktop's settings shows as soon as the user comes back.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            return;
        [](ZelkOnboardingView* self) -> QCoro::Task<void> {
            QPointer<ZelkOnboardingView> guard(self);
            co_await self->m_deps.checkPermission();
            if (guard)
                guard->refreshPermissionRow();
        }(this);
    });
    [](ZelkOnboardingView* self) -> QCoro::Task<void> {
        QPointer<ZelkOnboardingView> guard(self);
        co_await self->m_deps.checkPermission();
        if (guard)
            guard->refreshPermissionRow();
    }(this);
}

void ZelkOnboardingView::refreshPermissionRow() {
    if (!m_deps.permissionStatus)
        return;
    const PermissionPresentation p = permissionPresentation(
        m_deps.permissionStatus(), m_deps.requiresRelaunchToActivate && m_deps.requiresRelaunchToActivate());
    m_permissionRow->setDescription(p.description);
    m_permissionRow->setStatus(p.status);
}

void ZelkOnboardingView::handleScreenRecordingAction() {
    // The state is read when the press is handled, not when the row was drawn.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_deps.permissionStatus)
                return;
            const PermissionPresentation p =
                permissionPresentation(m_deps.permissionStatus(), m_deps.requiresRelaunchToActivate &&
                                                                      m_deps.requiresRelaunchToActivate());
            auto refreshAfter = [](ZelkOnboardingView* self,
                                   std::function<QCoro::Task<void>()> step) -> QCoro::Task<void> {
                QPointer<ZelkOnboardingView> guard(self);
                co_await step();
                if (guard)
                    guard->refreshPermissionRow();
            };
            switch (p.action) {
            case PermissionAction::requestPermission:
                if (m_deps.requestPermission)
                    refreshAfter(this, m_deps.requestPermission);
                break;
            case PermissionAction::checkPermission:
                if (m_deps.checkPermission)
                    refreshAfter(this, m_deps.checkPermission);
                break;
            case PermissionAction::relaunch:
                relaunch();
                break;
            case PermissionAction::nothing:
                break;
            }
        },
        Qt::QueuedConnection);
}

void ZelkOnboardingView::relaunch() {
    if (m_isRelaunching || !m_deps.relaunch)
        return;
    m_isRelaunching = true;
    const auto relaunched = m_deps.relaunch();
    if (relaunched)
        return; // this process is on its way out
    m_isRelaunching = false;
    logErrorMessage(DiagnosticLogCategory::ui, QStringLiteral("Onboarding relaunch failed"),
                    LogContext{{QStringLiteral("error"), relaunched.error().localizedDescription()}});
}

void ZelkOnboardingView::getStarted() {
    if (m_deps.defaults)
        m_deps.defaults->set(QStringLiteral("onboardingCompleted"), true);
    if (m_onDismiss)
        m_onDismiss();
}

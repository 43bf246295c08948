#include "AppStatusBarController.h"
#include "Features/Preferences/PreferencesNavigationState.h"

#include "MenuBarCustomizationStore.h"
#include "MenuBarIconRenderer.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Services/Activation/ApplicationActivation.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/L10n.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QTimer>
#include <QWidget>
#include <cmath>

namespace {

const QString kIdleTooltip = QStringLiteral("Zelk Rovozizoro");
const QString kHoverBarVisibleKey = QStringLiteral("recording.hoverBarVisible");
const QString kShowTimeOnMenuBarKey = QStringLiteral("recording.showTimeOnMenuBar");
const QString kShowMenuBarIconKey = QStringLiteral("showMenuBarIcon");

// The mac menu bar is 22 points high; the tray square takes its images at the same proportion.
constexpr double kBarHeight = 22.0;
constexpr double kSpinnerSide = 16.0;
constexpr int kSpinnerSpokes = 8;
const int kIconSizes[] = {16, 22, 24, 32, 48, 64};

// Template images take the colour of the text around them.
QColor templateTint() {
    return QGuiApplication::palette().color(QPalette::WindowText);
}

QImage tinted(const QImage& templateImage, const QColor& tint) {
    QImage out = templateImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(QPointF(0, 0), out.deviceIndependentSize()), tint);
    return out;
}

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

AppStatusBarController::AppStatusBarController(Dependencies deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)) {
    if (!m_deps.presentMenu)
        m_deps.presentMenu = [](QMenu* menu) { menu->popup(QCursor::pos()); };
    if (!m_deps.terminate)
        m_deps.terminate = [] {
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        };
}

AppStatusBarController::~AppStatusBarController() = default;

AppStatusBarController& AppStatusBarController::shared() {
    static AppStatusBarController* controller = new AppStatusBarController(Dependencies{
        &UserDefaults::standard(),
        &MenuBarCustomizationStore::shared(),
        &MenuBarIconRenderer::shared(),
        &ApplicationActivation::shared(),
        [](std::optional<PreferencesTab>) -> QWidget* {
            logWarning(DiagnosticLogCategory::action,
                       QStringLiteral("Requested feature is not part of this build"),
                       LogContext{{QStringLiteral("feature"), QStringLiteral("preferencesWindow")}});
            return nullptr;
        },
        {},
        {},
        &PreferencesNavigationState::shared(),
    });
    return *controller;
}

// MARK: - Setup and visibility

void AppStatusBarController::setup(DeepLinkTargets* viewModel, UpdaterManager* updater) {
    m_viewModel = viewModel;
    m_updater = updater;
    syncStatusItemVisibility();
    buildMenu();
    observeRecordingState();
    if (m_viewModel)
        m_viewModel->prepareAreaSelectionWindows();
    logInfo(DiagnosticLogCategory::ui, QStringLiteral("Status bar item initialized"));
}

void AppStatusBarController::syncStatusItemVisibility() {
    if (m_deps.defaults->optionalBool(kShowMenuBarIconKey) == false) {
        removeStatusItem();
        return;
    }
    if (m_statusItem) {
        renderStatusItem();
        return;
    }
    m_statusItem = std::make_unique<QSystemTrayIcon>();
    connect(m_statusItem.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    statusBarButtonClicked(Qt::LeftButton);
                else if (reason == QSystemTrayIcon::Context)
                    statusBarButtonClicked(Qt::RightButton);
            });
    renderStatusItem();
    m_statusItem->show();
}

void AppStatusBarController::setMenuBarIconVisible(bool visible) {
    m_deps.defaults->set(kShowMenuBarIconKey, visible);
    syncStatusItemVisibility();
}

void AppStatusBarController::removeStatusItem() {
    if (!m_statusItem)
        return;
    delete m_spinnerTimer;
    m_spinnerTimer = nullptr;
    m_isProcessing = false;
    m_statusItem->hide();
    m_statusItem.reset();
    m_buttonImage.reset();
}

// MARK: - Rendering

bool AppStatusBarController::showsRecordingTimeOnMenuBar() const {
    return m_deps.defaults->optionalBool(kShowTimeOnMenuBarKey).value_or(true);
}

bool AppStatusBarController::isHoverBarVisible() const {
    return m_deps.defaults->optionalBool(kHoverBarVisibleKey).value_or(true);
}

RecordingStatus AppStatusBarController::recorder() const {
    return m_viewModel ? m_viewModel->recordingStatus() : RecordingStatus{};
}

bool AppStatusBarController::isMenuBarActingAsStopControl() const {
    return recorder().isActive() && !isHoverBarVisible();
}

QString AppStatusBarController::menuBarTitleString(RecorderState state, const QString& duration,
                                                   bool showTime) {
    if (!showTime)
        return {};
    if (state == RecorderState::recording)
        return duration;
    if (state == RecorderState::paused)
        return QStringLiteral("|| ") + duration;
    return {};
}

QString AppStatusBarController::statusItemTooltip(const RecordingStatus& status) const {
    const QString duration = status.formattedDuration();
    if (status.isActive() && !isHoverBarVisible())
        return L10n::RecordingToolbar::clickToStop(duration);
    if (status.state == RecorderState::recording)
        return L10n::RecordingToolbar::recordingInProgress() + QStringLiteral(" (") + duration +
               QStringLiteral(")");
    if (status.state == RecorderState::paused)
        return L10n::RecordingToolbar::recordingPaused() + QStringLiteral(" (") + duration +
               QStringLiteral(")");
    return kIdleTooltip;
}

std::optional<QImage> AppStatusBarController::idleStatusImage() {
    const MenuBarIconStyle style = m_deps.store->iconStyle();
    const std::optional<QDateTime> date =
        style == MenuBarIconStyle::custom ? m_deps.renderer->customIconModificationDate() : std::nullopt;
    if (m_cachedIdleStatusImage && m_cachedIdleStatusStyle == style && m_cachedCustomIconDate == date)
        return m_cachedIdleStatusImage;
    m_cachedIdleStatusImage = m_deps.renderer->statusImage(style);
    m_cachedIdleStatusStyle = style;
    m_cachedCustomIconDate = date;
    return m_cachedIdleStatusImage;
}

std::optional<QImage> AppStatusBarController::recordingStopImage() {
    if (!m_recordingStopImage) {
        const QString symbol = QStringLiteral("stop.circle.fill");
        m_recordingStopImage =
            SymbolImage::isKnown(symbol)
                ? std::optional(SymbolImage::drawnImage(
                      symbol, SymbolImage::sideForFontSize(MenuBarIconRenderer::symbolPointSize), Qt::black,
                      2.0))
                : std::nullopt;
    }
    return *m_recordingStopImage;
}

void AppStatusBarController::renderStatusItem() {
    if (!m_statusItem)
        return;
    const RecordingStatus status = recorder();
    m_showingStopImage = false;
    if (isMenuBarActingAsStopControl()) {
        if (const auto stop = recordingStopImage()) {
            m_buttonImage = stop;
            m_showingStopImage = true;
        } else {
            m_buttonImage = idleStatusImage();
        }
    } else {
        m_buttonImage = idleStatusImage();
    }
    m_title = menuBarTitleString(status.state, status.formattedDuration(), showsRecordingTimeOnMenuBar());
    m_statusItem->setToolTip(statusItemTooltip(status));
    updateTrayIcon();
}

void AppStatusBarController::scheduleRenderStatusItem() {
    if (m_isStatusItemRenderScheduled)
        return;
    m_isStatusItemRenderScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_isStatusItemRenderScheduled = false;
            renderStatusItem();
        },
        Qt::QueuedConnection);
}

QImage AppStatusBarController::renderedIcon(int side) const {
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor tint = templateTint();
    const double unit = side / kBarHeight;
    // With a title the image moves up and the time takes the lower part of the square.
    const double imageArea = m_title.isEmpty() ? side : side * 0.58;
    if (m_buttonImage && !m_buttonImage->isNull()) {
        const QSizeF points = m_buttonImage->deviceIndependentSize();
        const double scale = std::min(unit, imageArea / std::max(points.width(), points.height()));
        const QSizeF drawn = points * scale;
        const QRectF target((side - drawn.width()) / 2, (imageArea - drawn.height()) / 2, drawn.width(),
                            drawn.height());
        p.drawImage(target, tinted(*m_buttonImage, tint));
    }
    if (m_spinnerTimer) {
        const double diameter = kSpinnerSide * unit * (imageArea / side);
        const QPointF centre(side / 2.0, imageArea / 2.0);
        for (int i = 0; i < kSpinnerSpokes; ++i) {
            const double angle = (i * 360.0 / kSpinnerSpokes) * M_PI / 180.0;
            const int age = (m_spinnerPhase - i + kSpinnerSpokes) % kSpinnerSpokes;
            QColor c = tint;
            c.setAlphaF(1.0 - age * 0.8 / kSpinnerSpokes);
            QPen pen(c, std::max(1.0, diameter * 0.12), Qt::SolidLine, Qt::RoundCap);
            p.setPen(pen);
            const QPointF dir(std::sin(angle), -std::cos(angle));
            p.drawLine(centre + dir * diameter * 0.22, centre + dir * diameter * 0.46);
        }
    }
    if (!m_title.isEmpty()) {
        QFont font = QApplication::font();
        font.setStyleHint(QFont::Monospace);
        font.setFamily(QStringLiteral("monospace"));
        font.setBold(true);
        const QRectF band(0, imageArea, side, side - imageArea);
        font.setPixelSize(std::max(4, int(band.height() * 0.95)));
        // Shrink until the time fits the width of the square.
        while (font.pixelSize() > 4 && QFontMetricsF(font).horizontalAdvance(m_title) > side)
            font.setPixelSize(font.pixelSize() - 1);
        p.setFont(font);
        p.setPen(tint);
        p.drawText(band, Qt::AlignCenter, m_title);
    }
    return out;
}

void AppStatusBarController::updateTrayIcon() {
    if (!m_statusItem)
        return;
    QIcon icon;
    for (int side : kIconSizes)
        icon.addPixmap(QPixmap::fromImage(renderedIcon(side)));
    m_statusItem->setIcon(icon);
}

// MARK: - Observation and clicks

void AppStatusBarController::observeRecordingState() {
    if (m_observing)
        return;
    m_observing = true;
    connect(m_deps.defaults, &UserDefaults::valueChanged, this, [this] { scheduleRenderStatusItem(); });
    recorderStateDidChange();
    recorderElapsedDidChange();
}

void AppStatusBarController::recorderStateDidChange() {
    renderStatusItem();
    syncTrackedPreferencesWindowExclusion();
}

void AppStatusBarController::recorderElapsedDidChange() {
    renderStatusItem();
}

void AppStatusBarController::statusBarButtonClicked(Qt::MouseButton button) {
    if (button == Qt::RightButton) {
        logDebug(DiagnosticLogCategory::ui, QStringLiteral("Status bar menu opened"),
                 LogContext{{QStringLiteral("event"), QStringLiteral("rightMouseUp")}});
        showMenu();
    } else if (button == Qt::LeftButton) {
        if (isMenuBarActingAsStopControl()) {
            logDebug(DiagnosticLogCategory::ui, QStringLiteral("Status bar direct stop (hover bar hidden)"));
            stopRecording();
            return;
        }
        logDebug(DiagnosticLogCategory::ui, QStringLiteral("Status bar menu opened"),
                 LogContext{{QStringLiteral("event"), QStringLiteral("leftMouseUp")}});
        showMenu();
    }
}

void AppStatusBarController::showMenu() {
    if (!m_statusItem)
        return;
    buildMenu();
    m_deps.presentMenu(m_menu.get());
}

void AppStatusBarController::stopRecording() {
    if (m_viewModel)
        m_viewModel->stopRecordingFromStatusItem();
}

// MARK: - Processing

void AppStatusBarController::setProcessing(bool processing) {
    if (processing == m_isProcessing)
        return;
    m_isProcessing = processing;
    if (!m_statusItem)
        return;
    if (processing) {
        // A blank placeholder of the current image's size sits under the spinner.
        if (m_buttonImage) {
            QImage blank(m_buttonImage->size(), QImage::Format_ARGB32_Premultiplied);
            blank.fill(Qt::transparent);
            blank.setDevicePixelRatio(m_buttonImage->devicePixelRatio());
            m_buttonImage = blank;
        }
        if (!m_spinnerTimer) {
            m_spinnerTimer = new QTimer(this);
            m_spinnerTimer->setInterval(100);
            connect(m_spinnerTimer, &QTimer::timeout, this, [this] {
                m_spinnerPhase = (m_spinnerPhase + 1) % kSpinnerSpokes;
                updateTrayIcon();
            });
            m_spinnerTimer->start();
        }
        updateTrayIcon();
        logDebug(DiagnosticLogCategory::ui, QStringLiteral("Status bar processing indicator started"));
    } else {
        delete m_spinnerTimer;
        m_spinnerTimer = nullptr;
        m_buttonImage = idleStatusImage();
        m_showingStopImage = false;
        updateTrayIcon();
        logDebug(DiagnosticLogCategory::ui, QStringLiteral("Status bar processing indicator stopped"));
    }
}

// MARK: - Settings window

void AppStatusBarController::openPreferencesWindow(std::optional<PreferencesTab> tab) {
    if (tab && m_deps.navigation)
        m_deps.navigation->select(*tab);
    logInfo(DiagnosticLogCategory::preferences, QStringLiteral("Preferences window requested"),
            LogContext{{QStringLiteral("tab"), tab ? toRaw(*tab) : QStringLiteral("current")}});
    presentPreferencesWindow(tab);
}

void AppStatusBarController::presentPreferencesWindow(std::optional<PreferencesTab> tab) {
    if (!m_didElevateForSettings) {
        if (m_deps.activation)
            m_deps.activation->setActivationPolicy(ActivationPolicy::regular);
        m_didElevateForSettings = true;
        logDebug(DiagnosticLogCategory::ui,
                 QStringLiteral("Activation policy elevated for preferences window"));
        qApp->installEventFilter(this);
    }
    QWidget* window = m_deps.showPreferencesWindow ? m_deps.showPreferencesWindow(tab) : nullptr;
    if (window) {
        m_trackedPreferencesWindow = window;
        syncTrackedPreferencesWindowExclusion();
    }
}

// A window closes when it is hidden by the program (a spontaneous hide is a minimise).
bool AppStatusBarController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && !event->spontaneous() && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow())
            windowDidClose(w);
    }
    return QObject::eventFilter(watched, event);
}

void AppStatusBarController::windowDidClose(QWidget* window) {
    if (window && window == m_trackedPreferencesWindow) {
        logDebug(DiagnosticLogCategory::preferences, QStringLiteral("Tracked preferences window closed"));
        m_trackedPreferencesWindow.clear();
        removeTrackedPreferencesWindowExclusion();
    }
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (ApplicationActivation::isOrdinaryWindow(w, window))
            return;
    if (m_didElevateForSettings) {
        if (m_deps.activation)
            m_deps.activation->revertActivationPolicyToAccessoryIfNeeded(window);
        m_didElevateForSettings = false;
        qApp->removeEventFilter(this);
    }
}

void AppStatusBarController::syncTrackedPreferencesWindowExclusion() {
    QWidget* window = m_trackedPreferencesWindow;
    if (!window || !window->isVisible()) {
        removeTrackedPreferencesWindowExclusion();
        return;
    }
    const auto windowID = static_cast<quint32>(window->winId());
    if (recorder().state == RecorderState::idle) {
        removeTrackedPreferencesWindowExclusion();
        return;
    }
    if (m_excludedWindowID == windowID)
        return;
    const std::optional<quint32> previous = m_excludedWindowID;
    m_excludedWindowID = windowID;
    logDebug(DiagnosticLogCategory::recording,
             QStringLiteral("Preferences window added to runtime recording exclusion"),
             LogContext{{QStringLiteral("windowID"), QString::number(windowID)}});
    if (!m_viewModel)
        return;
    if (previous && *previous != windowID)
        m_viewModel->removeRuntimeExcludedWindow(*previous);
    m_viewModel->addRuntimeExcludedWindow(windowID);
}

void AppStatusBarController::removeTrackedPreferencesWindowExclusion() {
    if (!m_excludedWindowID)
        return;
    const quint32 windowID = *std::exchange(m_excludedWindowID, std::nullopt);
    logDebug(DiagnosticLogCategory::recording,
             QStringLiteral("Preferences window removed from runtime recording exclusion"),
             LogContext{{QStringLiteral("windowID"), QString::number(windowID)}});
    if (m_viewModel)
        m_viewModel->removeRuntimeExcludedWindow(windowID);
}

// MARK: - Menu

quint64 AppStatusBarController::menuModifierFlags(quint32 carbon) {
    quint64 flags = 0;
    if (carbon & 0x100)
        flags |= commandModifier;
    if (carbon & 0x200)
        flags |= shiftModifier;
    if (carbon & 0x800)
        flags |= optionModifier;
    if (carbon & 0x1000)
        flags |= controlModifier;
    return flags;
}

QString AppStatusBarController::keyEquivalentText(const QString& key, quint64 mask, bool systemWide) {
    if (key.isEmpty())
        return {};
    QStringList parts;
    // Stored order: command, shift, option, control; their keys depend on where the shortcut acts.
    if (mask & commandModifier)
        parts << (systemWide ? QStringLiteral("Super") : QStringLiteral("Ctrl"));
    if (mask & shiftModifier)
        parts << QStringLiteral("Shift");
    if (mask & optionModifier)
        parts << QStringLiteral("Alt");
    if (mask & controlModifier)
        parts << (systemWide ? QStringLiteral("Ctrl") : QStringLiteral("Super"));
    parts << (key == QLatin1String(" ") ? QStringLiteral("Space") : key.toUpper());
    return parts.join(QLatin1Char('+'));
}

void AppStatusBarController::setKeyEquivalent(QAction* item, const QString& key, quint64 mask,
                                              bool systemWide) {
    item->setProperty("keyEquivalent", key);
    item->setProperty("keyEquivalentModifierMask", QVariant::fromValue<qulonglong>(key.isEmpty() ? 0 : mask));
    QString title = item->property("title").toString();
    title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    const QString shortcut = keyEquivalentText(key, mask, systemWide);
    item->setText(shortcut.isEmpty() ? title : title + QLatin1Char('\t') + shortcut);
}

QAction* AppStatusBarController::addItem(const QString& title, const char* handler, const QString& symbol,
                                         bool enabled, void (AppStatusBarController::*action)()) {
    auto* item = new QAction(m_menu.get());
    item->setObjectName(QString::fromLatin1(handler));
    item->setProperty("title", title);
    item->setProperty("symbolName", symbol);
    setKeyEquivalent(item, {}, 0, true);
    if (!symbol.isEmpty() && SymbolImage::isKnown(symbol)) {
        const QColor tint = m_menu->palette().color(QPalette::WindowText);
        item->setIcon(QIcon(QPixmap::fromImage(SymbolImage::image(symbol, 16, tint, 2.0))));
    }
    item->setEnabled(enabled);
    connect(item, &QAction::triggered, this, action);
    m_menu->addAction(item);
    return item;
}

void AppStatusBarController::buildMenu() {
    m_menu = std::make_unique<QMenu>();
    m_menu->setToolTipsVisible(false);
    if (!m_viewModel) {
        logWarning(DiagnosticLogCategory::ui,
                   QStringLiteral("Status bar menu requested before view model setup"));
        return;
    }
    const RecordingStatus status = recorder();
    if (status.isActive()) {
        addItem(L10n::Menu::stopRecording(status.formattedDuration()), "stopRecordingAction",
                QStringLiteral("stop.fill"), true, &AppStatusBarController::stopRecordingAction);
        const RecorderState state = recorder().state;
        const bool paused = state == RecorderState::paused;
        addItem(
            paused ? L10n::RecordingToolbar::resumeRecording() : L10n::RecordingToolbar::pauseRecording(),
            "togglePauseRecordingAction", paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"),
            state == RecorderState::recording || paused, &AppStatusBarController::togglePauseRecordingAction);
        m_menu->addSeparator();
    }
    for (MenuBarItemGroup group : allCases<MenuBarItemGroup>()) {
        const QList<MenuBarItemKind> kinds = m_deps.store->orderedVisibleItems(group);
        for (MenuBarItemKind kind : kinds)
            makeMenuItem(kind);
        if (!kinds.isEmpty())
            m_menu->addSeparator();
    }
    if (!m_viewModel->hasScreenCapturePermission()) {
        addItem(L10n::Menu::grantPermission(), "grantPermissionAction", QStringLiteral("lock.shield"), true,
                &AppStatusBarController::grantPermissionAction);
        m_menu->addSeparator();
    }
    if (const auto campaign = m_viewModel->pendingFeatureIntro())
        addItem(campaign->menuTitle.value_or(QStringLiteral("What's New")), "showPendingFeatureIntroAction",
                QStringLiteral("sparkles"), true, &AppStatusBarController::showPendingFeatureIntroAction);

    // Settings and quit act on our own windows: Ctrl+, and Ctrl+Q, also while the menu is open.
    QAction* settings = addItem(L10n::Menu::preferences(), "openPreferencesAction", QStringLiteral("gear"),
                                true, &AppStatusBarController::openPreferencesAction);
    setKeyEquivalent(settings, QStringLiteral(","), commandModifier, false);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_menu->addSeparator();
    QAction* quit = addItem(L10n::Menu::quitZuriVedizoduvu(), "quitAction", QStringLiteral("power"), true,
                            &AppStatusBarController::quitAction);
    setKeyEquivalent(quit, QStringLiteral("q"), commandModifier, false);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

QAction* AppStatusBarController::makeMenuItem(MenuBarItemKind kind) {
    using K = MenuBarItemKind;
    const bool permission = m_viewModel->hasScreenCapturePermission();
    const bool idle = recorder().state == RecorderState::idle;
    struct Row {
        const char* handler;
        void (AppStatusBarController::*action)();
        const char* shortcut; // global shortcut kind; nullptr for none or the overlay rule
        bool enabled;
    };
    Row row{};
    switch (kind) {
    case K::captureArea:
        row = {"captureAreaAction", &AppStatusBarController::captureAreaAction, "area", permission};
        break;
    case K::scrollingCapture:
        row = {"captureScrollingAction", &AppStatusBarController::captureScrollingAction, "scrollingCapture",
               permission && !m_viewModel->isScrollingCaptureActive()};
        break;
    case K::captureOCR:
        row = {"captureOCRAction", &AppStatusBarController::captureOCRAction, "ocr", permission};
        break;
    case K::captureAreaAnnotate:
        row = {"captureAreaAnnotateAction", &AppStatusBarController::captureAreaAnnotateAction,
               "areaAnnotate", permission};
        break;
    case K::captureApplication:
        row = {"captureApplicationAction", &AppStatusBarController::captureApplicationAction, nullptr,
               permission};
        break;
    case K::captureFullscreen:
        row = {"captureFullscreenAction", &AppStatusBarController::captureFullscreenAction, "fullscreen",
               permission};
        break;
    case K::captureActiveWindow:
        row = {"captureActiveWindowAction", &AppStatusBarController::captureActiveWindowAction,
               "activeWindow", permission};
        break;
    case K::captureSmartElement:
        row = {"captureSmartElementAction", &AppStatusBarController::captureSmartElementAction,
               "smartElement", permission};
        break;
    case K::captureObjectCutout:
        row = {"captureObjectCutoutAction", &AppStatusBarController::captureObjectCutoutAction,
               "objectCutout", permission};
        break;
    case K::recordScreen:
        row = {"recordScreenAction", &AppStatusBarController::recordScreenAction, "recording",
               permission && idle};
        break;
    case K::recordApplication:
        row = {"recordApplicationAction", &AppStatusBarController::recordApplicationAction, nullptr,
               permission && idle};
        break;
    case K::openAnnotate:
        row = {"openAnnotateAction", &AppStatusBarController::openAnnotateAction, "annotate", true};
        break;
    case K::combineImages:
        row = {"openCombineImagesAction", &AppStatusBarController::openCombineImagesAction, nullptr, true};
        break;
    case K::editVideo:
        row = {"editVideoAction", &AppStatusBarController::editVideoAction, "videoEditor", true};
        break;
    case K::cloudUploads:
        row = {"openCloudUploadsAction", &AppStatusBarController::openCloudUploadsAction, "cloudUploads",
               m_viewModel->isCloudConfigured()};
        break;
    case K::openHistory:
        row = {"openHistoryAction", &AppStatusBarController::openHistoryAction, "history", true};
        break;
    case K::shortcutList:
        row = {"showShortcutListAction", &AppStatusBarController::showShortcutListAction, "shortcutList",
               true};
        break;
    case K::checkForUpdates:
        return nullptr; // belongs to no group
    }
    const QString title = MenuBarItemKinds::settingsTitle(kind);
    QAction* item = addItem(title, row.handler, MenuBarItemKinds::systemImage(kind), row.enabled, row.action);
    if (row.shortcut)
        applyConfiguredShortcut(item, QString::fromLatin1(row.shortcut));
    else if (kind == K::captureApplication)
        configureOverlayMenuItem(item, title, m_viewModel->applicationCaptureOverlayShortcut(false),
                                 QStringLiteral("area"));
    else if (kind == K::recordApplication)
        configureOverlayMenuItem(item, title, m_viewModel->applicationCaptureOverlayShortcut(true),
                                 QStringLiteral("recording"));
    return item;
}

void AppStatusBarController::applyConfiguredShortcut(QAction* item, const QString& kind) {
    if (m_viewModel->isShortcutEnabled(kind))
        if (const auto shortcut = m_viewModel->shortcut(kind); shortcut && shortcut->keyEquivalent) {
            setKeyEquivalent(item, *shortcut->keyEquivalent, menuModifierFlags(shortcut->modifiers), true);
            return;
        }
    setKeyEquivalent(item, {}, 0, true);
}

void AppStatusBarController::configureOverlayMenuItem(QAction* item, const QString& base,
                                                      const std::optional<OverlayMenuShortcut>& shortcut,
                                                      const QString& parentKind) {
    item->setProperty("title", base);
    if (!shortcut) {
        setKeyEquivalent(item, {}, 0, true);
        return;
    }
    if (shortcut->isIndependent) {
        const MenuShortcut& own = shortcut->independentShortcut;
        if (own.keyEquivalent)
            setKeyEquivalent(item, *own.keyEquivalent, menuModifierFlags(own.modifiers), true);
        else
            setKeyEquivalent(item, {}, 0, true);
        return;
    }
    if (m_viewModel->isShortcutEnabled(parentKind))
        if (const auto parent = m_viewModel->shortcut(parentKind); parent && parent->keyEquivalent) {
            item->setProperty("title", base + QLatin1Char(' ') + shortcut->inlineDisplay);
            setKeyEquivalent(item, *parent->keyEquivalent, menuModifierFlags(parent->modifiers), true);
            return;
        }
    setKeyEquivalent(item, {}, 0, true);
}

void AppStatusBarController::logMenuAction(const QString& action, LogContext context) {
    context.insert(QStringLiteral("action"), action);
    logInfo(DiagnosticLogCategory::action, QStringLiteral("Menu action invoked"), context);
}

// MARK: - Action handlers

void AppStatusBarController::stopRecordingAction() {
    logMenuAction(QStringLiteral("stopRecording"), {{QStringLiteral("state"), toRaw(recorder().state)}});
    stopRecording();
}

void AppStatusBarController::togglePauseRecordingAction() {
    logMenuAction(QStringLiteral("togglePauseRecording"),
                  {{QStringLiteral("state"), toRaw(recorder().state)}});
    if (m_viewModel)
        m_viewModel->togglePauseRecording();
}

#define ZR_VIEW_MODEL_ACTION(handler, name, call)                                                            \
    void AppStatusBarController::handler() {                                                                 \
        logMenuAction(QStringLiteral(name));                                                                 \
        if (m_viewModel)                                                                                     \
            m_viewModel->call();                                                                             \
    }

ZR_VIEW_MODEL_ACTION(captureAreaAction, "captureArea", captureArea)
ZR_VIEW_MODEL_ACTION(captureAreaAnnotateAction, "captureAreaAnnotate", captureAreaAnnotate)
ZR_VIEW_MODEL_ACTION(captureApplicationAction, "captureApplication", captureApplication)
ZR_VIEW_MODEL_ACTION(captureFullscreenAction, "captureFullscreen", captureFullscreen)
ZR_VIEW_MODEL_ACTION(captureActiveWindowAction, "captureActiveWindow", captureActiveWindow)
ZR_VIEW_MODEL_ACTION(captureScrollingAction, "captureScrolling", captureScrolling)
ZR_VIEW_MODEL_ACTION(captureOCRAction, "captureOCR", captureOCR)
ZR_VIEW_MODEL_ACTION(captureSmartElementAction, "captureSmartElement", captureSmartElement)
ZR_VIEW_MODEL_ACTION(captureObjectCutoutAction, "captureObjectCutout", captureObjectCutout)
ZR_VIEW_MODEL_ACTION(recordScreenAction, "recordScreen", startRecordingFlow)
ZR_VIEW_MODEL_ACTION(recordApplicationAction, "recordApplication", startApplicationRecordingFlow)
ZR_VIEW_MODEL_ACTION(openAnnotateAction, "openAnnotate", openEmptyAnnotation)
ZR_VIEW_MODEL_ACTION(openCombineImagesAction, "openCombineImages", presentCombinePicker)
ZR_VIEW_MODEL_ACTION(editVideoAction, "editVideo", openEmptyVideoEditor)
ZR_VIEW_MODEL_ACTION(openHistoryAction, "openHistory", toggleHistory)
ZR_VIEW_MODEL_ACTION(showShortcutListAction, "showShortcutList", toggleShortcutList)
ZR_VIEW_MODEL_ACTION(grantPermissionAction, "grantPermission", requestScreenCapturePermission)
ZR_VIEW_MODEL_ACTION(showPendingFeatureIntroAction, "showPendingFeatureIntro", showPendingFeatureIntro)
#undef ZR_VIEW_MODEL_ACTION

void AppStatusBarController::openCloudUploadsAction() {
    const bool configured = m_viewModel && m_viewModel->isCloudConfigured();
    logMenuAction(QStringLiteral("openCloudUploads"),
                  {{QStringLiteral("cloudConfigured"), boolText(configured)}});
    if (!m_viewModel)
        return;
    const bool shown = m_viewModel->toggleCloudUploads();
    logDebug(DiagnosticLogCategory::cloud, QStringLiteral("Cloud uploads window toggled"),
             LogContext{{QStringLiteral("shown"), boolText(shown)}});
    if (shown)
        m_viewModel->activateApplication();
}

void AppStatusBarController::openPreferencesAction() {
    logMenuAction(QStringLiteral("openPreferences"));
    logInfo(DiagnosticLogCategory::preferences, QStringLiteral("Preferences window requested"),
            LogContext{{QStringLiteral("tab"), QStringLiteral("current")}});
    presentPreferencesWindow(std::nullopt);
}

void AppStatusBarController::quitAction() {
    logMenuAction(QStringLiteral("quit"));
    m_deps.terminate();
}

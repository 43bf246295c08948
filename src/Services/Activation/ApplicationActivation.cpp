/*
 * Adds or removes the task-bar entries of the application's windows according to one policy. A
 * policy change goes over the windows visible at that moment, and an event filter on the
 * application object catches windows shown later; both paths end in apply(). Going back to
 * accessory also depends on the stored setting and on which ordinary windows are still open.
 */
#include "ApplicationActivation.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

ApplicationActivation::ApplicationActivation(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults) {
    if (qApp)
        qApp->installEventFilter(this);
}

ApplicationActivation::~ApplicationActivation() {
    if (qApp)
        qApp->removeEventFilter(this);
}

ApplicationActivation& ApplicationActivation::shared() {
    // The application object, as parent, deletes this instance, so shared() is for use only while
    // the application lives.
    static ApplicationActivation* activation = new ApplicationActivation(UserDefaults::standard(), qApp);
    return *activation;
}

void ApplicationActivation::setActivationPolicy(ActivationPolicy policy) {
    if (policy == m_policy)
        return;
    m_policy = policy;
    // Hidden windows can be skipped: their next Show event brings them to apply() with the policy
    // then in force.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            apply(w);
}

bool ApplicationActivation::isOrdinaryWindow(const QWidget* w, const QWidget* excluding) {
    return w != excluding && WindowSystem::isOrdinaryWindow(w);
}

void ApplicationActivation::revertActivationPolicyToAccessoryIfNeeded(const QWidget* excluding) {
    if (showDock.readExactly(m_defaults))
        return;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (isOrdinaryWindow(w, excluding))
            return;
    if (m_policy == ActivationPolicy::accessory)
        return;
    setActivationPolicy(ActivationPolicy::accessory);
    logDebug(DiagnosticLogCategory::ui,
             QStringLiteral("Activation policy restored to accessory coordinates"));
}

// Only ordinary windows have task-bar entries to give or take; panels and popups keep their own.
void ApplicationActivation::apply(QWidget* window) const {
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && type != Qt::Dialog)
        return;
    // On other platforms the policy is remembered, but no window is touched.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        WindowSystem::setShownInTaskbar(window, m_policy == ActivationPolicy::regular);
}

bool ApplicationActivation::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // Child widgets get Show events too and have no task-bar entry of their own.
        if (w->isWindow())
            apply(w);
    }
    return QObject::eventFilter(watched, event);
}

/*
 * Ties one callback to the geometry signal of each screen and to the application's screen-added
 * and screen-removed signals.
 */
#include "ScreenChanges.h"

#include <QGuiApplication>
#include <QScreen>

void watchScreenChanges(QObject* context, const std::function<void()>& onChange) {
    if (!qGuiApp)
        return;
    auto watch = [context, onChange](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, context, onChange, Qt::QueuedConnection);
    };
    for (QScreen* s : QGuiApplication::screens())
        watch(s);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, context, [context, onChange, watch](QScreen* s) {
        watch(s);
        // Posted explicitly, as this connection, unlike the other two, is not made queued.
        QMetaObject::invokeMethod(context, onChange, Qt::QueuedConnection);
    });
    // No disconnect is needed: a screen's geometry connection ends with its QScreen.
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, context, onChange, Qt::QueuedConnection);
}

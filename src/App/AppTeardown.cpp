#include "AppTeardown.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace {

QList<QPointer<QObject>>& pending() {
    static QList<QPointer<QObject>> objects;
    return objects;
}

} // namespace

void AppTeardown::deleteAtExit(QObject* object) {
    pending().append(object);
}

void AppTeardown::run() {
    // One may delete another it owns; the guarded pointers skip what is gone already.
    while (!pending().isEmpty()) {
        const QPointer<QObject> object = pending().takeLast();
        delete object.data();
    }
}

#include "UnusedMemoryRelease.h"

#include "Features/VideoEditor/Components/Timeline/SegmentBlockPainter.h"
#include "Platform/Foundation/ProcessMemory.h"
#include "Shared/Wallpaper/SystemWallpaperManager.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPixmapCache>
#include <QWindow>

#include <algorithm>

UnusedMemoryRelease::UnusedMemoryRelease(QGuiApplication& app, int settleMs) : QObject(&app) {
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    connect(&m_settle, &QTimer::timeout, this, [] {
        // A window shown meanwhile keeps what it uses until it goes too.
        if (std::ranges::none_of(QGuiApplication::topLevelWindows(), &QWindow::isVisible)) {
            // What the windows drew with is drawn again when the next one opens.
            QPixmapCache::clear();
            SegmentBlockPainter::emptyCaches();
            SystemWallpaperManager::emptySharedCaches();
            ProcessMemory::releaseUnusedPages();
        }
    });
    m_settle.start();
    app.installEventFilter(this);
}

bool UnusedMemoryRelease::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && watched->isWindowType())
        m_settle.start();
    return false;
}

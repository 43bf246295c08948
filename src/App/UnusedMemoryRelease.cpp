#include "UnusedMemoryRelease.h"

#include "Features/VideoEditor/Components/Timeline/SegmentBlockPainter.h"
#include "Platform/Foundation/ProcessMemory.h"
#include "Shared/Wallpaper/SystemWallpaperManager.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPixmapCache>
#include <QWindow>

#include <algorithm>

namespace {

bool anyWindowShown() {
    return std::ranges::any_of(QGuiApplication::topLevelWindows(), &QWindow::isVisible);
}

// How often, and how far apart within a settle, the frees after a release are looked for.
constexpr int lateFreeChecks = 6;
// Less is left for the allocator to reuse.
constexpr std::size_t lateFreeBytes = 1 << 20;
// While a window shows, its player and its background work free and take again all the time; what
// an opening frees (its frame strip's decoder, its size estimate's sample) is tens of MB.
constexpr std::size_t openingFreeBytes = 8 << 20;

} // namespace

UnusedMemoryRelease::UnusedMemoryRelease(QGuiApplication& app, int settleMs) : QObject(&app) {
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    // A window shown meanwhile keeps what it uses until it goes too.
    connect(&m_settle, &QTimer::timeout, this, [this] {
        if (anyWindowShown())
            return;
        release();
        m_lateChecks = 0;
        m_lateFrees.start();
    });
    m_lateFrees.setInterval(std::max(1, settleMs / 3));
    connect(&m_lateFrees, &QTimer::timeout, this, [this] {
        if (++m_lateChecks >= lateFreeChecks || anyWindowShown())
            m_lateFrees.stop();
        if (!anyWindowShown() && ProcessMemory::freeHeapBytes() >= m_freeAfterRelease + lateFreeBytes)
            release();
    });
    // While windows show, the frees of their openings are looked for as often as a settle: what
    // the allocator holds free beyond what it held at the last look goes back, the pictures stay.
    m_showing.setInterval(settleMs);
    connect(&m_showing, &QTimer::timeout, this, [this] {
        if (!anyWindowShown()) {
            m_showing.stop();
            return;
        }
        const std::size_t free = ProcessMemory::freeHeapBytes();
        if (free >= m_freeLow + openingFreeBytes) {
            ProcessMemory::releaseUnusedPages();
            m_freeLow = ProcessMemory::freeHeapBytes();
        } else {
            m_freeLow = std::min(m_freeLow, free);
        }
    });
    m_settle.start();
    app.installEventFilter(this);
}

void UnusedMemoryRelease::release() {
    // What the windows drew with is drawn again when the next one opens.
    QPixmapCache::clear();
    SegmentBlockPainter::emptyCaches();
    SystemWallpaperManager::emptySharedCaches();
    ProcessMemory::releaseUnusedPages();
    m_freeAfterRelease = ProcessMemory::freeHeapBytes();
    m_freeLow = m_freeAfterRelease;
}

bool UnusedMemoryRelease::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && watched->isWindowType()) {
        m_lateFrees.stop();
        m_settle.start();
    } else if (event->type() == QEvent::Show && watched->isWindowType() && !m_showing.isActive()) {
        m_freeLow = ProcessMemory::freeHeapBytes();
        m_showing.start();
    }
    return false;
}

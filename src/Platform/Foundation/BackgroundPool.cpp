#include "BackgroundPool.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace BackgroundPool {

QThreadPool& pool() {
    static QThreadPool* const shared = [] {
        // Left to the end of the process: a job running at exit stops at its next step, and the
        // pool's destructor would wait for it among the other statics.
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setObjectName(QStringLiteral("BackgroundPool"));
        return p;
    }();
    return *shared;
}

void lowerCurrentThread() {
    // About a tenth of a busy core beside work at the default priority, where the idle class
    // would starve. Linux keeps the value per thread; new threads inherit it.
    constexpr int backgroundNice = 10;
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    if (::getpriority(PRIO_PROCESS, thread) < backgroundNice)
        ::setpriority(PRIO_PROCESS, thread, backgroundNice);
}

} // namespace BackgroundPool

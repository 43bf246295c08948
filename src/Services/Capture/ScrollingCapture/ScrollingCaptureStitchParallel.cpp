#include "ScrollingCaptureStitchParallel.h"

QThreadPool& scrollingCaptureStitchPool() {
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool; // never destroyed: no joins during static teardown
        p->setMaxThreadCount(2);
        return p;
    }();
    return *pool;
}

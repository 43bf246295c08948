/*
 * Exports a C-named function that answers one function-local static filters object, built on the
 * first call.
 */
#include "OpenCVImageFilters.h"

extern "C" __attribute__((visibility("default"))) ImageFilters* zrImageFilters() {
    static OpenCVImageFilters filters;
    return &filters;
}

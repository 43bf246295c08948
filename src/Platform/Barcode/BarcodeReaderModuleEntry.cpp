/*
 * Exports one process-wide reader through an unmangled, visible C symbol.
 */
#include "BarcodeReaderModule.h"
#include "ZXingBarcodeReader.h"

extern "C" __attribute__((visibility("default"))) BarcodeReader* zrBarcodeReader() {
    static ZXingBarcodeReader reader;
    return &reader;
}

#pragma once

#include "BarcodeReader.h"

// ZXing lives in a module of its own that is loaded with the first code read, so that an idle
// application maps none of it.

// The module's one exported symbol: its reader, alive for the life of the process.
#define ZR_BARCODE_READER_SYMBOL "zrBarcodeReader"

namespace BarcodeReaderModule {
// Whether the module is mapped, for the idle-memory check.
bool isLoaded();
} // namespace BarcodeReaderModule

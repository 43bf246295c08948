#pragma once

#include "TextRecognizer.h"

// Tesseract, leptonica and the image libraries behind them live in a module of their own that is
// loaded with the first recognition, so that an idle application maps none of them.

// The module's one exported symbol: its recognizer, alive for the life of the process.
#define ZR_TEXT_RECOGNITION_SYMBOL "zrTextRecognizer"
using TextRecognitionModuleEntry = TextRecognizer* (*)();

namespace TextRecognitionModule {
// Whether the module is mapped, for the idle-memory check.
bool isLoaded();
} // namespace TextRecognitionModule

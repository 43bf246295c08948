/*
 * Makes the recognizer on the first call; C linkage keeps the symbol's name unmangled for lookup.
 */
#include "Platform/TextRecognition/TextRecognitionModule.h"
#include "TesseractTextRecognizer.h"

extern "C" __attribute__((visibility("default"))) TextRecognizer* zrTextRecognizer() {
    static TesseractTextRecognizer recognizer;
    return &recognizer;
}

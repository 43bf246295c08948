/*
 * Turns a pressed hot key's action into a string name through a table indexed by the enum's
 * numeric value, so the table and the enum in the header must be changed together.
 */
#include "ShortcutAction.h"

#include <array>

QString toRaw(ShortcutAction action) {
    // Entries stand in the enum's declaration order: `ocr` has the value 7 and picks the eighth
    // entry. Swapping two entries still compiles and returns wrong names, and an array size left
    // too large fills the tail with null pointers.
    static const std::array<const char*, 21> names{"fullscreen",
                                                   "area",
                                                   "repeatArea",
                                                   "areaAnnotate",
                                                   "applicationCapture",
                                                   "activeWindow",
                                                   "scrollingCapture",
                                                   "ocr",
                                                   "smartElement",
                                                   "objectCutout",
                                                   "recording",
                                                   "applicationRecording",
                                                   "pauseResumeRecording",
                                                   "togglePenRecording",
                                                   "restartRecording",
                                                   "deleteRecording",
                                                   "annotate",
                                                   "videoEditor",
                                                   "cloudUploads",
                                                   "shortcutList",
                                                   "history"};
    // `at` checks the range, so a value above 20 throws `std::out_of_range`.
    return QString::fromLatin1(names.at(size_t(action)));
}

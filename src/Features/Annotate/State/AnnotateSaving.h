#pragma once

#include "Features/Annotate/Services/AnnotateExporter.h"
#include "Shared/Services/SaveDialogs.h"

class AnnotateState;
class SoundManager;

// The editor's save commands over its state: what is rendered, where it goes, and the sounds and
// log lines that tell how it went. Main thread.
namespace AnnotateExporter {

// The finished image of the state's document; nothing without an image.
std::optional<QImage> renderFinalImage(AnnotateState& state);

// Writes the image over the state's source file; false without an image or a source file.
bool saveToFile(const std::optional<QImage>& image, const AnnotateState& state);

// Renders, encodes by the target's extension and writes; "Pop" on success, "Basso" on a failed
// write.
bool save(AnnotateState& state, const QUrl& target, SoundManager& sounds);
bool save(AnnotateState& state, const QUrl& target);

// Asks for a target (PNG, JPEG or WebP), warns before a cut-out goes into a JPEG, saves, and closes
// the key window after a successful save when asked to.
void saveAs(AnnotateState& state, bool closeWindow, SaveDialogs& dialogs, SoundManager& sounds);
void saveAs(AnnotateState& state, bool closeWindow);

} // namespace AnnotateExporter

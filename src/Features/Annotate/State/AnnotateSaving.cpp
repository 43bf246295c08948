/*
 * Turns the editor's state into an image file in three steps: render a snapshot, encode the result
 * for the target, write the bytes. Save As puts two questions before that path, first the target
 * and then the loss of transparency, each answered through a callback. The steps report failure by
 * their return value, and the log tells which step of a save failed.
 */
#include "Features/Annotate/State/AnnotateSaving.h"

#include "Features/Annotate/Services/AnnotateSourceWriting.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/FileAccess/SandboxFileAccessManager.h"
#include "Shared/Services/SoundManager.h"

#include <QApplication>
#include <QFileInfo>

namespace AnnotateExporter {

namespace {
const auto category = DiagnosticLogCategory::annotate;
} // namespace

std::optional<QImage> renderFinalImage(AnnotateState& state) {
    const auto snapshot = state.makeRenderSnapshot();
    if (!snapshot)
        return std::nullopt;
    // The snapshot argument picks another overload, so this is not a recursion.
    return renderFinalImage(*snapshot);
}

bool saveToFile(const std::optional<QImage>& image, const AnnotateState& state) {
    if (!image || !state.sourceURL())
        return false;
    return saveToFile(*image, *state.sourceURL());
}

// Sounds belong to the write alone: a failed render or a missing encoder returns false silently,
// with just a log line.
bool save(AnnotateState& state, const QUrl& target, SoundManager& sounds) {
    const QFileInfo file(target.toLocalFile());
    logInfo(
        category, QStringLiteral("Save started"),
        LogContext{{QStringLiteral("file"), file.fileName()},
                   {QStringLiteral("format"), file.suffix()},
                   {QStringLiteral("annotations"), QString::number(state.document().annotations().size())}});
    const auto image = renderFinalImage(state);
    if (!image) {
        logErrorMessage(category, QStringLiteral("Save failed: render returned nil"));
        return false;
    }
    // Encoding is finished before the target is touched, so a format without an encoder leaves an
    // existing file as it was.
    const auto bytes = AnnotateSourceWriting::encodedForFile(*image, target);
    if (!bytes) {
        logErrorMessage(category, QStringLiteral("Save failed: no encoder for the file's format"),
                        LogContext{{QStringLiteral("format"), file.suffix()}});
        return false;
    }
    const auto written = writeImageData(*bytes, target);
    if (!written) {
        sounds.play(QStringLiteral("Basso"));
        logWriteFailure(QStringLiteral("Save failed"), written.error());
        return false;
    }
    sounds.play(QStringLiteral("Pop"));
    return true;
}

bool save(AnnotateState& state, const QUrl& target) {
    return save(state, target, SoundManager::shared());
}

void saveAs(AnnotateState& state, bool closeWindow, SaveDialogs& dialogs, SoundManager& sounds) {
    logInfo(category, QStringLiteral("Save As dialog opened"));
    if (!state.sourceImage())
        return;
    QWidget* window = QApplication::activeWindow();
    // The dialogs and the sounds are the process's own, or a test's that outlives the answers.
    dialogs.runSavePanel(
        {{QStringLiteral("image/png"), QStringLiteral("image/jpeg"), QStringLiteral("image/webp")},
         generateFileName(state.sourceURL(), state.combine().isCombineMode()),
         SaveDialogs::initialDirectory(state.sourceURL(),
                                       SandboxFileAccessManager::shared().resolvedExportDirectoryURL())},
        EditorDoor::answer(
            window, &state,
            [&state, closeWindow, &dialogs, &sounds, window](const std::optional<QUrl>& target) {
                // No target means there is nothing to save. Other URLs are turned away because
                // toLocalFile gives an empty path for them.
                if (!target || !target->isLocalFile())
                    return;
                // The cut-out is looked up when the target is answered, not when the panel was
                // opened.
                confirmTransparencyLossIfNeeded(
                    state.imageTasks().isCutoutApplied(), *target, dialogs, window,
                    EditorDoor::answer(window, &state,
                                       [&state, closeWindow, &dialogs, &sounds, target](bool go) {
                                           // The order matters: nothing is saved without consent,
                                           // and the window closes only after a successful save.
                                           // If the write fails, it stays open even when
                                           // closeWindow is true.
                                           if (go && save(state, *target, sounds) && closeWindow)
                                               dialogs.closeKeyWindow();
                                       }));
            }));
}

void saveAs(AnnotateState& state, bool closeWindow) {
    saveAs(state, closeWindow, SaveDialogs::shared(), SoundManager::shared());
}

} // namespace AnnotateExporter

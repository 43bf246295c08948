/*
 * Turns a typed character into an action on the editor state, or into an empty function when
 * nothing is bound or the tool surface refuses the tool. The lookup only reads the state; changes
 * happen when the caller runs the result.
 */
#include "Features/Annotate/Components/CanvasToolKeys.h"

#include "Features/Annotate/State/AnnotateState.h"
#include "Services/Annotation/AnnotateShortcutManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

std::function<void(AnnotateState&)>
canvasToolKeyAction(const AnnotateState& state, const AnnotateShortcutManager& shortcuts, QChar character) {
    const QChar key = character.toLower();
    // Checked before the bindings, so "a" crops automatically even if a tool uses that key.
    if (key == QLatin1Char('a') && state.isCropInteractionActive())
        return [](AnnotateState& s) { s.autoCropToContent(); };
    const auto tool = shortcuts.tool(key);
    if (!tool || !(state.toolSurface() == AnnotateToolSurface::editor ||
                   acceptsToolShortcut(state.toolSurface(), *tool)))
        return {};
    return [tool = *tool](AnnotateState& s) {
        if (tool == AnnotationToolType::crop) {
            s.beginCropInteraction();
            return;
        }
        // The commit comes before the selection is cleared and editing ends.
        if (s.editingTextAnnotationId())
            s.commitTextEditing();
        s.deselectAnnotation();
        s.finishTextEditing();
        s.activateTool(tool);
        // Said once the tool is in hand, so a press that follows the key is known to draw with it.
        logDebug(DiagnosticLogCategory::annotate, QStringLiteral("Annotation tool key taken"),
                 LogContext{{QStringLiteral("tool"), toRaw(tool)}});
    };
}

#pragma once

#include "Features/VideoEditor/Managers/VideoEditorManager.h"

class VideoEditorSaveServices;

// The video editor's registry over the process's own services: the quick-access stack, the
// annotation editors, activation, the recording metadata store and the movie player.
namespace VideoEditorWiring {

VideoEditorManager& manager();
// An editor window of the video editor is open (without building the registry).
bool hasOpenWindows();
// What the editors' save flows reach outside the document, over the process's services.
VideoEditorSaveServices& saveServices();

} // namespace VideoEditorWiring

#pragma once

// Connects the annotation editor to the features that open it and keep its sessions: the
// after-capture pipeline, the quick-access stack and the pinned screenshots. Once, at start-up,
// before any of them is first used.
namespace AnnotateEditorWiring {

void install();

} // namespace AnnotateEditorWiring

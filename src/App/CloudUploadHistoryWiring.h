#pragma once

class KeyEventMonitor;

// Builds the upload-history window's controller over the upload store, the cloud manager, the
// clipboard and the desktop's link handling, once.
namespace CloudUploadHistoryWiring {

// `escapeMonitor` watches Escape in other applications while the window shows; may be null.
void install(KeyEventMonitor* escapeMonitor);

} // namespace CloudUploadHistoryWiring

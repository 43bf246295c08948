#pragma once

#include <functional>

class AnnotateManaging;
class PostCaptureActionHandler;
class ScreenCaptureViewModel;
class TempCaptureManager;

// The capture services of the application, built once over the shared settings, the
// after-capture matrix, the export folder, the clipboard and the capture history.
namespace CaptureServices {

TempCaptureManager& tempCaptureManager();
// The editor the after-capture pipeline hands captures to; set before the pipeline's first use.
// Until then the unbuilt stand-in answers.
void setAnnotateManager(AnnotateManaging* annotate);
PostCaptureActionHandler& postCaptureActionHandler();
// At the start, before any capture: the history rows an earlier run owed for files it saved and
// was ended before listing, added off the main thread ahead of every new capture's row. `then`
// (the sweep of temporary captures, which must find those rows) runs on the main thread once they
// are in: at once when none are owed.
void addRowsOwedByEarlierRuns(std::function<void()> then);
// The view model over the shared services, made the hot keys' delegate. Created on first use;
// lives until exit.
ScreenCaptureViewModel& screenCaptureViewModel();

} // namespace CaptureServices

#pragma once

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
// At the start, before any capture and the sweep of temporary captures: the history rows an
// earlier run owed for files it saved and was ended before listing.
void addRowsOwedByEarlierRuns();
// The view model over the shared services, made the hot keys' delegate. Created on first use;
// lives until exit.
ScreenCaptureViewModel& screenCaptureViewModel();

} // namespace CaptureServices

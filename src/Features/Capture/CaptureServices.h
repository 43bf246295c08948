#pragma once

class PostCaptureActionHandler;
class ScreenCaptureViewModel;
class TempCaptureManager;

// The capture services of the application, built once over the shared settings, the
// after-capture matrix, the export folder, the clipboard and the capture history.
namespace CaptureServices {

TempCaptureManager& tempCaptureManager();
PostCaptureActionHandler& postCaptureActionHandler();
// The view model over the shared services, made the hot keys' delegate. Created on first use;
// lives until exit.
ScreenCaptureViewModel& screenCaptureViewModel();

} // namespace CaptureServices

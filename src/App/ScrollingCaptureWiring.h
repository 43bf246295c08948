#pragma once

class LinuxPlatform;
class ScreenCaptureViewModel;
class ScrollingCaptureCoordinator;

// The scrolling-capture session for the running application: made once with the capture engine,
// the clipboard, the download service, the editor and the region border of the recorder, and
// handed to the capture view model.
namespace ScrollingCaptureWiring {
ScrollingCaptureCoordinator& install(ScreenCaptureViewModel& viewModel, LinuxPlatform& platform);
} // namespace ScrollingCaptureWiring

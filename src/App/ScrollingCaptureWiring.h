#pragma once

class LinuxPlatform;
class ScreenCaptureViewModel;

// The scrolling-capture session for the running application: made once and handed to the
// capture view model, with the desktop's scroll wheel, Escape and the region border.
namespace ScrollingCaptureWiring {
void install(ScreenCaptureViewModel& viewModel, LinuxPlatform& platform);
} // namespace ScrollingCaptureWiring

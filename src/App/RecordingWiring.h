#pragma once

class LinuxPlatform;
class RecordingCoordinator;
class ScreenCaptureViewModel;

// The recorder and its session for the running application: made once, handed to the capture
// view model, the shortcuts and the status item.
namespace RecordingWiring {
RecordingCoordinator& install(ScreenCaptureViewModel& viewModel, LinuxPlatform& platform);
} // namespace RecordingWiring

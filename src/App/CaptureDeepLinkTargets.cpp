#include "CaptureDeepLinkTargets.h"

#include "Features/Capture/ScreenCaptureViewModel.h"

void CaptureDeepLinkTargets::captureFullscreen() { m_viewModel.captureFullscreen(); }
void CaptureDeepLinkTargets::captureArea() { m_viewModel.captureArea(); }
void CaptureDeepLinkTargets::captureRepeatArea() { m_viewModel.captureRepeatArea(); }
void CaptureDeepLinkTargets::captureApplication() { m_viewModel.captureApplication(); }
void CaptureDeepLinkTargets::captureActiveWindow() { m_viewModel.captureActiveWindow(); }
void CaptureDeepLinkTargets::captureAreaAnnotate() { m_viewModel.captureAreaAnnotate(); }
void CaptureDeepLinkTargets::captureScrolling() { m_viewModel.captureScrolling(); }
void CaptureDeepLinkTargets::captureOCR() { m_viewModel.captureOCR(); }
void CaptureDeepLinkTargets::captureSmartElement() { m_viewModel.captureSmartElement(); }
void CaptureDeepLinkTargets::captureObjectCutout() { m_viewModel.captureObjectCutout(); }
void CaptureDeepLinkTargets::startRecordingFlow() { m_viewModel.startRecordingFlow(); }
void CaptureDeepLinkTargets::startApplicationRecordingFlow() { m_viewModel.startApplicationRecordingFlow(); }

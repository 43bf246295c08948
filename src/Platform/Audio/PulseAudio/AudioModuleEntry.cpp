/*
 * Hands out one PulseAudioCapture, built on the first call and shared afterwards.
 */
#include "PulseAudioCapture.h"

extern "C" __attribute__((visibility("default"))) AudioCapture* zrPulseAudioCapture() {
    static PulseAudioCapture capture;
    return &capture;
}

#pragma once

// The system's cameras through Qt Multimedia (with GStreamer, PulseAudio and their codecs,
// a dozen libraries) are a module of their own, camera_capture.so beside the application
// library, opened the first time a scanner opens a camera: loading them with the program
// would cost every start for what few sessions use.

#include "platform/scanner/frame_source.h"

class QVideoFrame;

extern "C" {

// A new source of the system's cameras; the caller owns it.
typedef platform::scanner::FrameSource* (*QuilloraCameraCapture)();

} // extern "C"

#define QUILLORA_CAMERA_CAPTURE_SYMBOL "quillora_camera_capture"
#define QUILLORA_CAMERA_CAPTURE_MODULE "camera_capture.so"

namespace platform::scanner {

// Inside the module (and the programs that link its code): a camera's frame as ours. Its
// grey picture is the luminance plane itself for the camera's own formats (planar and
// packed YUV): a copy of bytes, not a colour conversion.
CameraFrame cameraFrameOf(const QVideoFrame& frame);

} // namespace platform::scanner

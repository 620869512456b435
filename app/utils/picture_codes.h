#pragma once

// The application's names for the one code reader of the platform layer.

#include "platform/scanner/picture_codes.h"

namespace app {

using PictureCode = platform::scanner::CodeKind;
using platform::scanner::kPictureCodeSide;
using platform::scanner::readPictureCode;
using platform::scanner::readPictureCodeOffThread;

} // namespace app

// tarrin's built-in pictures.
#pragma once

namespace tarrin {

const int kPictureSize = 48;
extern const unsigned char kFullBits[];
extern const unsigned char kEmptyBits[];

}  // namespace tarrin

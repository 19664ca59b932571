// The board's three FPGA configuration images, carried unchanged.
#pragma once

#include <cstddef>

constexpr size_t kVyrImageSize = 3737;

extern const unsigned char vyr_image_a[kVyrImageSize];  // the default
extern const unsigned char vyr_image_b[kVyrImageSize];  // no high memory, 4 MB low
extern const unsigned char vyr_image_c[kVyrImageSize];  // no high memory otherwise

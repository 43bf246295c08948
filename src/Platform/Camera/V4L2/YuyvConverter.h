#pragma once

#include <QImage>
#include <cstddef>

// Packed 4:2:2 (Y0 U Y1 V) to RGB32 with the BT.601 studio-range matrix that cameras use.
namespace YuyvConverter {
// `step` 2 takes every second column and row: a quarter of the work for a picture shown small.
QImage toImage(const unsigned char* data, std::size_t size, int width, int height, int bytesPerLine,
               int step = 1);
} // namespace YuyvConverter

#pragma once

// The handles of the crop rectangle; body moves the whole rectangle.
enum class CropHandle { topLeft, top, topRight, left, right, bottomLeft, bottom, bottomRight, body };

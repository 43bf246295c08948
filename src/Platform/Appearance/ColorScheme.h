#pragma once

// The light or dark look that views draw for.
enum class ColorScheme {
    light,
    dark,
};

#pragma once

#include <QString>

// "2x" for a whole factor, else the factor with the given precision ("1.5x"); the C locale's
// digits whatever the process locale.
namespace FactorText {
// %.0fx or %.1fx
QString fixed(double factor);
// %.0fx or %.2gx
QString significant(double factor);
} // namespace FactorText

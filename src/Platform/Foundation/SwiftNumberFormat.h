#pragma once

#include <QString>

// Prints a double the way the stored formats expect: the shortest text that reads back to the
// same value, in decimal notation between 1e-4 and 2^53 ("0.0001", "1.0", "100.0") and in
// exponential notation outside ("1e-05", "2.5e+20"). Never depends on the process locale.
QString swiftDescription(double value);

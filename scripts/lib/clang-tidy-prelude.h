// Included first into every source clang-tidy analyses. clang 16 reports concepts as 201907L, and
// libstdc++ 12 declares std::expected only from 202002L on (the fuzz preset sets the same).
#pragma clang diagnostic ignored "-Wmacro-redefined"
#undef __cpp_concepts
#define __cpp_concepts 202002L

#pragma once

#include <cstdint>

// The main window's tool modes. The values are the ones stored and compared everywhere
// (ToolMode is a 32-bit signed integer): 1..5 are also the methods' database and archive codes.
enum ToolModeValue : int32_t {
    kToolPointer = -1,     // drags the image
    kToolLine = 0,         // line measure
    kToolQuadratic = 1,    // square pyramid, HV
    kToolTriangular = 2,   // trihedral pyramid
    kToolRhombic = 3,      // rhombic pyramid
    kToolBiCylindric = 4,  // bicylindrical tip
    kToolBrinell = 5,      // ball, HB
};

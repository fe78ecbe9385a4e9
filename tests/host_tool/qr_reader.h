// Reading back a QR code drawn for a terminal, for tests: the drawing's
// modules, and zbarimg's decoding of them (an independent decoder, from
// scripts/setup). Thread-safe.
#pragma once

#include <string>
#include <vector>

namespace qr_reader {

using Grid = std::vector<std::vector<bool>>;  // rows of modules, true dark

// The modules of a drawing (quiet zone included): each text line holds two
// module rows, one character a column; the colour sequences are skipped.
// Empty, with a test failure added, for a character that is no module.
Grid modules_of_drawing(const std::string &drawing);
// zbarimg's reading of the grid, drawn four pixels a module; "" when it
// finds no code.
std::string decode(const Grid &grid);

}  // namespace qr_reader

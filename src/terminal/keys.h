#pragma once

#include <optional>
#include <vector>

#include "screen/console_device.h"
#include "terminal/key_reader.h"

namespace pelm {

// The program's key for a typed character: Enter and Backspace as the
// program knows them, whatever the terminal sends for them, and characters
// beyond ASCII as their code page 437 byte; those the code page lacks are
// no key.
std::optional<Key> key_of_character(char32_t code);

// The keys of the terminal whose description curses holds now, with the
// sequences it sends for them (in the keypad mode curses set): Enter on
// the keypad, Backspace and F12 as the program's own keys, the others
// (arrows, the other function keys...) from 256 up by their curses code.
std::vector<KeySequence> terminal_key_sequences();

}  // namespace pelm

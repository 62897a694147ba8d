#pragma once

#include <string_view>

namespace pelm {

class Console;

inline constexpr std::string_view kPressReturn = "PRESS RETURN TO CONTINUE";

// Waits for a key and takes it, whichever it is: every prompt to press a key
// to continue takes any key.
void key_wait(Console& console);

// Prints the prompt at the cursor, ends the line and waits for a key.
void prompt_and_wait(Console& console, std::string_view prompt);

// After a reported failure that ends a function: the prompt at column 2 of
// the row below the report, then a key wait, so the report stays readable
// until the operator has seen it.
void continue_after_failure(Console& console, std::string_view prompt);

}  // namespace pelm

#pragma once

#include <string>

namespace pelm {

class Error;

// An error in one run of words for a line of its own (the message line, a
// line on standard error): its plain words, then its code, as in
// "Lost the line to /dev/ttyUSB0: the device hung up (error 57)".
std::string error_words(const Error& error);
// The same without the advice: what happened, for a run that has ended.
std::string error_words_without_advice(const Error& error);

}  // namespace pelm

#pragma once

// The commands' JSON writer lives in its own room now, beside the reader
// that calibration files need; this name stays for code that still uses it.
#include "json/json_text.h"

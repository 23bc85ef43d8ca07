// SPDX-License-Identifier: Apache-2.0
// The lines of a stylus recording (stylus_recording.hpp has the format): the first line checked,
// a reading parsed and checked, and a line quoted for a message, as the recording's reader
// takes them.
#pragma once

#include <string>

#include "haptics/device_api/stylus_source.hpp"

namespace tolvane::devsim {

// At most kLongestQuote bytes of `text` in double quotes, cut at a character's end. Only what a
// terminal shows as text is quoted as it is: every other byte (a control character, C0 or C1,
// and a byte that is not part of well-formed UTF-8) is shown as "?", so that a corrupt file can
// never send the terminal a control sequence.
std::string quote(const std::string& text);

// Parses one reading line into its stylus number and pose; false with the fault in `fault`.
// `token` is room for one number, kept from line to line so that a good line allocates nothing.
bool parseReading(const std::string& line, std::string& token, int& stylus, StylusPose& pose,
                  std::string& fault);

// Checks the first line; false with the fault in `fault`.
bool checkHeader(const std::string& line, std::string& fault);

} // namespace tolvane::devsim

/*
 * Turns a calibration into the lines an operator reads, with the element names and numbers
 * formatted by two helpers that also stand on their own. The weight line appears only when a check
 * was stored, and its scale only when it is not 1.
 */
#include "calibration/calibration_text.h"

#include <cmath>
#include <cstdio>

#include "calibration/calibration_file.h"

namespace pelm {

std::string element_name(std::size_t k) {
  // Rows and columns count from 1 while k counts from 0: with ten columns, k = 23 is r3c4.
  return "r" + std::to_string(k / Frame::kDataCols + 1) + "c" + std::to_string(k % Frame::kDataCols + 1);
}

std::string plain_number(float value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
  std::string number = text;
  // Without a point the zeros belong to the number, so "20" must stay whole. "20.00" is cut to
  // "20." and then "20".
  if (number.find('.') != std::string::npos) {
    number.erase(number.find_last_not_of('0') + 1);
    if (number.back() == '.') number.pop_back();
  }
  // A small negative such as -0.001 at two decimals is cut down to "-0".
  return number == "-0" ? "0" : number;
}

std::vector<std::string> calibration_summary(const Calibration& c, const std::string& written_to) {
  std::vector<std::string> lines;
  lines.push_back("calibration " + calibration_id(c) + " written to " + written_to);
  std::string levels, frames;
  for (const CalibrationLevel& level : c.levels) {
    levels += (levels.empty() ? "" : ", ") + plain_number(level.kpa);
    frames += (frames.empty() ? "" : ", ") + std::to_string(level.frames);
  }
  lines.push_back("pad " + (c.pad_name.empty() ? std::string("(no name)") : c.pad_name) + ", " +
                  std::to_string(c.levels.size()) + " levels: " + levels + " kPa (" + frames + " frames)");
  std::string dead;
  for (std::size_t k = 0; k < c.elements.size(); ++k) {
    if (c.elements[k].dead()) dead += " " + element_name(k);
  }
  lines.push_back(dead.empty() ? "dead elements: none"
                               : "dead elements (" + std::to_string(c.dead_elements()) + "):" + dead);
  if (c.weight) {
    // 10.125 N read for a 10 N weight gives "+1.25 %"; a minus sign comes with the number itself.
    const float error = (c.weight->measured_n - c.weight->newtons) / c.weight->newtons * 100.0F;
    std::string line = "the " + plain_number(c.weight->newtons) + " N weight read " + plain_number(c.weight->measured_n, 3) +
                       " N (" + (error >= 0.0F ? "+" : "") + plain_number(error) + " %)";
    if (c.scale != 1.0F) line += "; scaled by " + plain_number(c.scale, 4);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace pelm

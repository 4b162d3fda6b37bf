// Everything a heading plan tells, as text: one line for the summary, one per level and one
// per entry, so that two plans compare in one assertion that shows where they differ.
#pragma once

#include <string>

#include "plan/heading_plan.hpp"

namespace filefg::test {

inline std::string told(const HeadingPlan& p) {
  std::string out = "lines " + std::to_string(p.summary.line_count) + ", turned away " +
                    std::to_string(p.summary.turned_away) + "\n";
  for (const PlanLevelSummary& l : p.summary.levels)
    out += "level " + std::to_string(l.count) + " " + l.example + "\n";
  for (const PlanEntry& e : p.entries)
    out += std::to_string(e.line) + " " + std::to_string(e.level) + " " + std::to_string(e.number) +
           " " + std::to_string(e.flags) + " " + e.text + "|" + e.heading + "\n";
  return out;
}

}  // namespace filefg::test

// SPDX-License-Identifier: Apache-2.0
// Writes the recorded solver results that solver_golden_test replays:
//   solver_golden_gen FILE
// Run it only to pin the results of a deliberate change of the solver's arithmetic; any other
// difference in the fixture is a fault.
#include <cstdio>
#include <fstream>

#include "tests/solver_golden_cases.hpp"

using namespace tolvane::golden;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: solver_golden_gen FILE\n");
        return 2;
    }
    std::ofstream out(argv[1]);
    out << "# Solver and forward kinematics results, every value as the hex of its bits.\n"
           "# Written by tests/solver_golden_gen.cpp; replayed by tests/solver_golden_test.cpp.\n";
    for (const auto& q : forwardCases()) {
        out << "fk " << encodeAngles(q) << " | " << recordForward(q) << "\n";
    }
    for (const auto& c : solveCases()) {
        out << "solve " << encodeCase(c) << " | " << recordSolve(c) << "\n";
    }
    for (const auto& c : reportCases()) {
        out << "report " << encodeCase(c) << "\n" << recordReport(c) << "end\n";
    }
    return out.good() ? 0 : 1;
}

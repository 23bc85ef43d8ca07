// The solver's and the forward kinematics' results are pinned bit for bit: every recorded case
// of tests/fixtures/solver_golden.txt is replayed and must give the same pass count, the same
// angles, frames and points down to the last bit, and the same printed report text. Faster forms
// of the arithmetic are welcome; a different result is not.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/solver_golden_cases.hpp"

namespace tolvane::golden {
namespace {

struct Recorded {
    std::string inputs;
    std::string results; // the result tokens, or the report text
};

struct Fixture {
    bool opened = false;
    std::vector<Recorded> forward, solves, reports;
};

const Fixture& fixture() {
    static const Fixture f = [] {
        Fixture out;
        std::ifstream in(TOLVANE_GOLDEN_FIXTURE);
        out.opened = in.is_open();
        for (std::string line; std::getline(in, line);) {
            const auto bar = line.find(" | ");
            if (line.rfind("fk ", 0) == 0 && bar != std::string::npos) {
                out.forward.push_back({line.substr(3, bar - 3), line.substr(bar + 3)});
            } else if (line.rfind("solve ", 0) == 0 && bar != std::string::npos) {
                out.solves.push_back({line.substr(6, bar - 6), line.substr(bar + 3)});
            } else if (line.rfind("report ", 0) == 0) {
                Recorded r{line.substr(7), ""};
                for (std::string text; std::getline(in, text) && text != "end";) {
                    r.results += text + "\n";
                }
                out.reports.push_back(r);
            }
        }
        return out;
    }();
    return f;
}

// Where two result lines first part, with both values read back as floats when they are.
std::string firstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream e(expected), a(actual);
    std::string te, ta;
    for (int i = 0;; ++i) {
        const bool more = static_cast<bool>(e >> te);
        if (!(a >> ta) || !more) {
            return "results differ in length at token " + std::to_string(i);
        }
        if (te == ta) {
            continue;
        }
        std::ostringstream msg;
        msg << "token " << i << ": recorded " << te << ", now " << ta;
        if (te.size() == 8 && ta.size() == 8) {
            const std::uint32_t be = std::stoul(te, nullptr, 16), ba = std::stoul(ta, nullptr, 16);
            float fe, fa;
            std::memcpy(&fe, &be, 4);
            std::memcpy(&fa, &ba, 4);
            msg.precision(9);
            msg << " (" << fe << " vs " << fa << ")";
        }
        return msg.str();
    }
}

TEST(SolverGoldenTest, FixtureHoldsEveryKindOfCase) {
    const Fixture& f = fixture();
    ASSERT_TRUE(f.opened) << TOLVANE_GOLDEN_FIXTURE;
    EXPECT_FALSE(f.forward.empty());
    EXPECT_FALSE(f.solves.empty());
    EXPECT_FALSE(f.reports.empty());
}

TEST(SolverGoldenTest, ForwardKinematicsGivesTheRecordedFramesAndPoints) {
    for (const Recorded& r : fixture().forward) {
        JointAngles q;
        ASSERT_TRUE(decodeAngles(r.inputs, q)) << r.inputs;
        const std::string now = recordForward(q);
        EXPECT_EQ(now, r.results) << "angles " << r.inputs << "\n"
                                  << firstDifference(r.results, now);
    }
}

TEST(SolverGoldenTest, SolvesGiveTheRecordedPassesAnglesAndFrames) {
    for (const Recorded& r : fixture().solves) {
        SolveCase c;
        ASSERT_TRUE(decodeCase(r.inputs, c)) << r.inputs;
        const std::string now = recordSolve(c);
        EXPECT_EQ(now, r.results) << "case " << r.inputs << "\n" << firstDifference(r.results, now);
    }
}

TEST(SolverGoldenTest, AnimatedSolvesPrintTheRecordedReports) {
    for (const Recorded& r : fixture().reports) {
        SolveCase c;
        ASSERT_TRUE(decodeCase(r.inputs, c)) << r.inputs;
        EXPECT_EQ(recordReport(c), r.results) << "case " << r.inputs;
    }
}

} // namespace
} // namespace tolvane::golden

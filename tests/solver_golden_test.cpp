// SPDX-License-Identifier: Apache-2.0
// The solver's and the forward kinematics' results are pinned bit for bit: every recorded case
// of tests/fixtures/solver_golden.txt is replayed and must give the same pass count, the same
// angles, frames and points down to the last bit, and the same printed report text. Faster forms
// of the arithmetic are welcome; a different result is not.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/scene_state.hpp"
#include "kinematics/forward_kinematics.hpp"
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

TEST(SolverGoldenTest, SolvesThatRunEveryPassInFullAgreeWithTheRecord) {
    // An animated solve draws every pass, so it computes the whole chain in every pass and never
    // counts a repeating cycle of passes without running it.
    for (const Recorded& r : fixture().solves) {
        SolveCase c;
        ASSERT_TRUE(decodeCase(r.inputs, c)) << r.inputs;
        const std::string now = recordSolve(c, 1);
        EXPECT_EQ(now, r.results) << "case " << r.inputs << "\n" << firstDifference(r.results, now);
    }
}

TEST(SolverGoldenTest, SolvesSteppedAPassAtATimeAgreeWithTheRecord) {
    for (const Recorded& r : fixture().solves) {
        SolveCase c;
        ASSERT_TRUE(decodeCase(r.inputs, c)) << r.inputs;
        const std::string now = recordStepped(c);
        EXPECT_EQ(now, r.results) << "case " << r.inputs << "\n" << firstDifference(r.results, now);
    }
}

// The chain as the product of the elementary transforms, each factor and product formed by the
// plain matrix kit.
void plainChain(const JointAngles& q, Matrix4f frames[4]) {
    const float* len = scene.linkLengths;
    Matrix4f segments[4];
    for (int s = 0; s < 4; ++s) {
        Matrix4f rz, t, ry, tr;
        rotationZ(rz, q[2 * s]);
        translation(t, 0.0f, 0.0f, len[s]);
        if (s < 3) {
            rotationY(ry, q[2 * s + 1]);
            matrixMultiply(tr, t, ry);
            matrixMultiply(segments[s], rz, tr);
        } else {
            matrixMultiply(segments[s], rz, t);
        }
    }
    frames[0] = segments[0];
    for (int s = 1; s < 4; ++s) {
        matrixMultiply(frames[s], frames[s - 1], segments[s]);
    }
}

TEST(SolverGoldenTest, ForwardKinematicsIsThePlainProductOfTheChainBitForBit) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> angle(-360.0f, 360.0f);
    std::uniform_int_distribution<int> pick(0, 5);
    const float held[] = {0.0f, -0.0f, 90.0f, -180.0f};
    for (int i = 0; i < 3000; ++i) {
        resetSceneState();
        resetKinematicsState();
        JointAngles q;
        for (int j = 0; j < 7; ++j) {
            const int p = pick(rng);
            q[j] = p < 4 ? held[p] : angle(rng); // zeros and right angles are common in use
        }
        kinematics.ccdAngles = q;
        computeForwardKinematics();
        Matrix4f plain[4];
        plainChain(q, plain);
        const Matrix4f* got[4] = {&scene.ccdUpperArmFrame, &scene.ccdLowerArmFrame,
                                  &scene.ccdWristFrame, &scene.ccdHandFrame};
        for (int f = 0; f < 4; ++f) {
            ASSERT_EQ(std::memcmp(got[f]->m, plain[f].m, sizeof plain[f].m), 0)
                << "frame " << f << " of pose " << encodeAngles(q);
        }
    }
    resetSceneState();
    resetKinematicsState();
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

// SPDX-License-Identifier: Apache-2.0
#include "tests/support/call_log.hpp"

#include <gtest/gtest.h>

#include <map>
#include <regex>

namespace tolvane::test {

namespace {

// The shutdown of both devices as the stand-in records it; {X} stands for an identifier that
// must be the same wherever the same name appears.
const char* const kShutdown[] = {
    "hlMakeCurrent({C1})",
    "hlDeleteShapes({S1}, 1)",
    "hlBeginFrame",
    "hlStopEffect({E1})",
    "hlEndFrame",
    "hlDeleteEffects({E1}, 1)",
    "hlMakeCurrent({C2})",
    "hlDeleteShapes({S2}, 1)",
    "hlBeginFrame",
    "hlStopEffect({E2})",
    "hlEndFrame",
    "hlDeleteEffects({E2}, 1)",
    "hlMakeCurrent(0)",
    "hlDeleteContext({C1})",
    "hlDeleteContext({C2})",
    "hdDisableDevice({H1})",
    "hdDisableDevice({H2})",
};

} // namespace

// Learns each device's identifiers from the start-up calls, then matches the end of the log
// against kShutdown with those identifiers filled in. A failed ASSERT returns from this function
// only, so the caller carries on.
void expectShutdownOnceAtTheEnd(const std::vector<std::string>& calls) {
    std::map<std::string, std::string> ids;
    int created = 0;
    const std::regex create(R"(hlCreateContext\((\d+)\))"), current(R"(hlMakeCurrent\((\d+)\))");
    // A context counts only when the very next call makes it current: hlCreateContext(0) then
    // hlMakeCurrent(1) binds H1 to 0 and C1 to 1. Writing the bound as i + 1 keeps an empty log
    // from wrapping around.
    for (size_t i = 0; i + 1 < calls.size() && created < 2; ++i) {
        std::smatch h, c;
        if (std::regex_match(calls[i], h, create) && std::regex_match(calls[i + 1], c, current)) {
            ++created;
            ids["H" + std::to_string(created)] = h[1];
            ids["C" + std::to_string(created)] = c[1];
        }
    }
    ASSERT_EQ(created, 2) << "start-up of both devices not in the call log";

    const size_t n = sizeof kShutdown / sizeof kShutdown[0];
    ASSERT_GE(calls.size(), n);
    const std::regex slot(R"(\{(\w+)\})");
    for (size_t k = 0; k < n; ++k) {
        // Counting back from the end means that a call logged after the shutdown fails the match
        // too.
        const std::string& got = calls[calls.size() - n + k];
        const std::string want = kShutdown[k];
        // Turn the pattern into a regular expression with one group per {X}.
        std::vector<std::string> names;
        std::string pattern;
        auto at = want.cbegin();
        for (std::sregex_iterator it(want.begin(), want.end(), slot), end; it != end; ++it) {
            // Parentheses in the literal text are escaped so that only the slots form groups:
            // "hlStopEffect({E1})" becomes hlStopEffect\((\d+)\).
            pattern += std::regex_replace(std::string(at, want.cbegin() + it->position()),
                                          std::regex(R"([()])"), R"(\$&)");
            pattern += R"((\d+))";
            names.push_back((*it)[1]);
            at = want.cbegin() + it->position() + it->length();
        }
        pattern +=
            std::regex_replace(std::string(at, want.cend()), std::regex(R"([()])"), R"(\$&)");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(got, m, std::regex(pattern)))
            << "shutdown call " << k << ": " << got << ", want " << want;
        for (size_t g = 0; g < names.size(); ++g) {
            // emplace keeps a value already bound, so the first sighting of S or E sets it and
            // later ones must agree, while H and C must equal their start-up values.
            auto bound = ids.emplace(names[g], m[g + 1]);
            EXPECT_EQ(bound.first->second, m[g + 1]) << "shutdown call " << k << ": " << got;
        }
    }
    // Matching by name alone would accept one identifier for both devices.
    EXPECT_NE(ids["S1"], ids["S2"]);
    EXPECT_NE(ids["E1"], ids["E2"]);
    // The whole log is counted, since an earlier shutdown would lie outside the tail matched
    // above.
    int disables = 0;
    for (const std::string& call : calls) {
        disables += call.rfind("hdDisableDevice(", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(disables, 2) << "the shutdown ran more than once";
}

} // namespace tolvane::test

/*
 * Checks startRequest on argument lists. Only the exact arguments "--help", "-h" and "--version"
 * are answered, and the earliest of them in the list decides. Anything else leaves Run, including
 * another case, a longer word, or the option text inside another argument.
 */
#include "start_request.h"

#include <gtest/gtest.h>

namespace fieldsetup {
namespace {

TEST(StartRequest, OnlyTheExactHelpAndVersionOptionsAreAnsweredAndTheFirstWins) {
    const struct {
        std::vector<std::string> args;
        StartRequest request;
    } cases[] = {
        {{}, StartRequest::Run},
        {{"/CP:3"}, StartRequest::Run},
        {{"--help"}, StartRequest::Help},
        {{"-h"}, StartRequest::Help},
        {{"--version"}, StartRequest::Version},
        {{"/CP:3", "--help"}, StartRequest::Help},
        {{"--version", "--help"}, StartRequest::Version},
        {{"-h", "--version"}, StartRequest::Help},
        {{"--HELP"}, StartRequest::Run},
        {{"-help"}, StartRequest::Run},
        {{"--versions"}, StartRequest::Run},
        {{"/CP:--help"}, StartRequest::Run},
    };
    for (const auto& c : cases) {
        std::string joined;
        // The arguments joined with spaces name the failing case in the message.
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(startRequest(c.args), c.request) << joined;
    }
}

}  // namespace
}  // namespace fieldsetup

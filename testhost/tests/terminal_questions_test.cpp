// Modal questions without a display: asked on the terminal, and never left
// waiting where no one can answer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>

#include "terminal_questions.h"

namespace {

using namespace platform;

// Owns both ends of a pipe that stands in for the terminal or the interrupt source; closeWrite
// sets the write end to -1, so calling it early and then again from the destructor closes that end
// only once.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(fds), 0); }
    ~Pipe() {
        closeWrite();
        ::close(fds[0]);
    }
    void write(const std::string& text) { ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size())); }
    void closeWrite() {
        if (fds[1] >= 0) ::close(fds[1]);
        fds[1] = -1;
    }
};

struct Asked {
    std::vector<std::string> unanswered;
    std::ostringstream out;
};

// Asks one question on fresh pipes. The write end of the input is closed unless the run is
// interactive and the input holds a full line: "" with interactive=true therefore reads as ended
// input, while a typed line leaves the terminal open. The interrupt pipe is never written, so only
// an answer or the end of input ends the wait.
int ask(const std::string& input, bool interactive, unsigned flags, Asked& asked) {
    Pipe in, interruptPipe;
    in.write(input);
    if (!interactive || input.find('\n') == std::string::npos) in.closeWrite();
    host::TerminalQuestions questions(in.fds[0], interactive, asked.out, interruptPipe.fds[0],
                                      [&asked](const std::string& q) { asked.unanswered.push_back(q); });
    return questions.messageBox({nullptr, "Turn Off PS", "tavrix-host", flags});
}

TEST(TerminalQuestions, AnswersFromTheTerminal) {
    const struct {
        const char* input;
        unsigned flags;
        int answer;
    } cases[] = {
        {"\n", kMbOk, kIdOk},
        {"\n", kMbYesNo, kIdYes},
        {"no\n", kMbYesNo, kIdNo},
        {"maybe\n CANCEL \n", kMbRetryCancel, kIdCancel},  // asked again after a word that is no button
    };
    // The last case shows a word that is no button being asked again, and " CANCEL " still
    // choosing Cancel despite its spaces and capitals.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        Asked asked;
        EXPECT_EQ(ask(c.input, true, c.flags, asked), c.answer);
        EXPECT_TRUE(asked.unanswered.empty());
        EXPECT_TRUE(asked.out.str().starts_with("tavrix-host: Turn Off PS [Enter = ")) << asked.out.str();
    }
}

TEST(TerminalQuestions, NoOneToAskBacksOutAndSaysSo) {
    const struct {
        const char* what;
        const char* input;
        bool interactive;
        unsigned flags;
        int answer;
    } cases[] = {
        {"no terminal", "", false, kMbOk, kIdOk},
        {"no terminal, a choice", "", false, kMbYesNoCancel, kIdCancel},
        {"the input ended", "", true, kMbYesNo, kIdNo},
    };
    // With no one to answer, the fallback depends on the buttons: OK alone gives kIdOk, a choice
    // with Cancel gives kIdCancel, and Yes/No gives kIdNo. Each case reports the question once
    // through the callback and prints "cannot ask".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Asked asked;
        EXPECT_EQ(ask(c.input, c.interactive, c.flags, asked), c.answer);
        EXPECT_EQ(asked.unanswered, std::vector<std::string>{"Turn Off PS"});
        EXPECT_TRUE(asked.out.str().find("cannot ask \"Turn Off PS\"") != std::string::npos) << asked.out.str();
    }
}

// The interrupt byte is written before asking, and the input stays open, so only the interrupt can
// end the wait; it answers kIdCancel without calling the callback.
TEST(TerminalQuestions, AnInterruptEndsTheWaitWithoutAnAnswer) {
    Asked asked;
    Pipe in;  // nothing typed, the terminal stays open
    Pipe interruptPipe;
    interruptPipe.write("x");
    host::TerminalQuestions questions(in.fds[0], true, asked.out, interruptPipe.fds[0],
                                      [&asked](const std::string& q) { asked.unanswered.push_back(q); });
    EXPECT_EQ(questions.messageBox({nullptr, "Turn On PS", "", kMbOkCancel}), kIdCancel);
    EXPECT_TRUE(asked.unanswered.empty()) << "the interrupt's owner stops the run, not the question";
}

}  // namespace

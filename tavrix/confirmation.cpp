/*
 * Asks the Yes/No questions that guard changes to the sensor. terminalConfirmer returns a question
 * function that asks only when standard input is a terminal and reads the answer unless
 * interrupted. confirmed lets --yes skip the question and turns a missing or negative answer into
 * a message on err and false.
 */
#include "confirmation.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <utility>

namespace tavrix {

Confirmer terminalConfirmer(std::ostream& prompt, const platform::InterruptWatch& watch) {
    // prompt and watch are captured by reference, so both must outlive the returned Confirmer.
    return [&prompt, &watch](const std::string& question) -> std::optional<bool> {
        if (::isatty(STDIN_FILENO) != 1) return std::nullopt;
        prompt << question << " [y/N] " << std::flush;
        // An interrupt is no answer: it ends the question, and the run.
        std::optional<std::string> line = platform::readLineUnlessInterrupted(STDIN_FILENO, watch);
        if (!line) return false;
        std::string answer = std::move(*line);
        // The answer is lowercased, so "Y" and "YES" count as Yes; any other text, an empty line
        // included, is a No, and surrounding spaces are not trimmed.
        std::transform(answer.begin(), answer.end(), answer.begin(), [](unsigned char c) { return std::tolower(c); });
        return answer == "y" || answer == "yes";
    };
}

bool confirmed(const std::string& question, bool yes, const Confirmer& confirm, std::ostream& err) {
    if (yes) return true;
    const std::optional<bool> answer = confirm(question);
    if (!answer) {
        err << "tavrix: " << question << " Answer on a terminal or give --yes; nothing was written.\n";
        return false;
    }
    if (!*answer) {
        err << "tavrix: not confirmed; nothing was written\n";
        return false;
    }
    return true;
}

}  // namespace tavrix

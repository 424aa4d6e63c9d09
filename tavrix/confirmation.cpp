#include "confirmation.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <iostream>

namespace tavrix {

Confirmer terminalConfirmer(std::ostream& prompt) {
    return [&prompt](const std::string& question) -> std::optional<bool> {
        if (::isatty(STDIN_FILENO) != 1) return std::nullopt;
        prompt << question << " [y/N] " << std::flush;
        std::string answer;
        if (!std::getline(std::cin, answer)) return false;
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

#pragma once
// The Yes/No questions that the field setup program asks before it changes
// the sensor, asked on the terminal or answered beforehand with --yes.
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "platform/interrupt_watch.h"

namespace tavrix {

// Asks a Yes/No question: true for Yes, false for No, nothing when there is
// no one to ask.
using Confirmer = std::function<std::optional<bool>(const std::string& question)>;
// Asks on standard input and `prompt` when standard input is a terminal; an
// interrupt that `watch` takes ends the question as a No.
Confirmer terminalConfirmer(std::ostream& prompt, const platform::InterruptWatch& watch);

// Whether the command may go on: true when `yes` answers the question
// beforehand or `confirm` gets a Yes. Otherwise tells on `err` why nothing
// was written (no one to ask: the question itself) and returns false.
bool confirmed(const std::string& question, bool yes, const Confirmer& confirm, std::ostream& err);

}  // namespace tavrix

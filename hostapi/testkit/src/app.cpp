/*
 * Specimens collect warnings under their own mutex and hand out copies, a count or the message
 * texts, so callers never hold a reference into the list. A sample owns its specimens;
 * startSpecimen appends one and makes it current until endSpecimen or clear. The pointers it
 * returns stay usable until clear destroys the specimens. App is a process-wide object, created on
 * first use, that holds exactly one sample.
 */
#include "testkit/app.h"

void Specimen::addWarnings(const Error& warning) {
    std::lock_guard lock(mutex_);
    warnings_.push_back(warning);
}

std::vector<Error> Specimen::getWarnings() const {
    std::lock_guard lock(mutex_);
    return warnings_;
}

std::vector<std::string> Specimen::warningTexts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const Error& e : warnings_) texts.push_back(e.message());
    return texts;
}

std::size_t Specimen::warningCount() const {
    std::lock_guard lock(mutex_);
    return warnings_.size();
}

Specimen* Sample::getCurrentSpecimen() const {
    std::lock_guard lock(mutex_);
    return current_;
}

Specimen* Sample::startSpecimen(const std::string& name) {
    std::lock_guard lock(mutex_);
    specimens_.push_back(std::make_unique<Specimen>(name));
    // current_ points into specimens_; each Specimen sits behind a unique_ptr, so its address
    // stays the same when the vector grows.
    current_ = specimens_.back().get();
    return current_;
}

void Sample::endSpecimen() {
    std::lock_guard lock(mutex_);
    // The specimen stays in specimens_; only the current one is dropped.
    current_ = nullptr;
}

std::vector<Specimen*> Sample::specimens() const {
    std::lock_guard lock(mutex_);
    std::vector<Specimen*> out;
    for (const auto& s : specimens_) out.push_back(s.get());
    return out;
}

void Sample::clear() {
    std::lock_guard lock(mutex_);
    current_ = nullptr;
    // Every Specimen is destroyed here, so pointers returned earlier by startSpecimen,
    // getCurrentSpecimen or specimens() must not be used afterwards.
    specimens_.clear();
}

App* App::instance() {
    // Never destroyed: a late abort report may still ask for the specimen.
    static auto* app = new App;
    return app;
}

// Both -1 and 0 give the one sample; any other index, such as 1, gives null.
Sample* App::getSample(int index) { return index == -1 || index == 0 ? &sample_ : nullptr; }

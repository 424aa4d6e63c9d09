#pragma once
// The host's application object with its sample and the sample's specimens.
// A specimen collects the warnings that segments add while it is tested.
//
// Thread-safe: a segment may add a warning from a device's worker thread
// while the host reads the warnings. Specimens live until Sample::clear(),
// which the host calls only between runs.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "basekit/error.h"

class Specimen {
public:
    explicit Specimen(std::string name = {}) : name_(std::move(name)) {}

    // Keeps a copy of the error as a warning.
    void addWarnings(const Error& warning);
    std::vector<Error> getWarnings() const;
    // The warnings' texts, in the order added.
    std::vector<std::string> warningTexts() const;
    std::size_t warningCount() const;
    const std::string& name() const { return name_; }

private:
    const std::string name_;
    mutable std::mutex mutex_;
    std::vector<Error> warnings_;
};

class Sample {
public:
    // The specimen under test, or null when none is.
    Specimen* getCurrentSpecimen() const;

    // --- The host's side ---
    // A new specimen that becomes the current one; earlier ones are kept.
    Specimen* startSpecimen(const std::string& name = {});
    // No specimen is current any more (the finished ones are kept).
    void endSpecimen();
    std::vector<Specimen*> specimens() const;
    // Deletes every specimen. Only between runs.
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Specimen>> specimens_;
    Specimen* current_ = nullptr;
};

class App {
public:
    static App* instance();
    // The sample: -1 (the current one) and 0 answer the one sample the
    // stand-in keeps; any other index gives null.
    Sample* getSample(int index);

private:
    App() = default;
    Sample sample_;
};

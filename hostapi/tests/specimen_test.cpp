// Warnings that segments add to the current specimen.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "testkit/app.h"

namespace {

class SpecimenTest : public ::testing::Test {
protected:
    // The App's sample is shared. Clearing it before and after keeps specimens from other tests
    // out of the checks.
    void SetUp() override { sample->clear(); }
    void TearDown() override { sample->clear(); }
    Sample* sample = App::instance()->getSample(-1);
};

TEST_F(SpecimenTest, WarningsGoToTheCurrentSpecimenOnlyWhileOneIsUnderTest) {
    ASSERT_NE(sample, nullptr);
    // Indexes -1 and 0 give the same sample; index 1 gives none.
    EXPECT_EQ(App::instance()->getSample(0), sample);
    EXPECT_EQ(App::instance()->getSample(1), nullptr);
    EXPECT_EQ(sample->getCurrentSpecimen(), nullptr);

    Specimen* first = sample->startSpecimen("S1");
    EXPECT_EQ(App::instance()->getSample(-1)->getCurrentSpecimen(), first);
    Error abort("Abort in TavrixAnalogBringOnlineTestSegment : Unable to release security");
    first->addWarnings(abort);
    first->addWarnings(Error("second"));

    // Starting a second specimen makes it current in place of the first. endSpecimen leaves no
    // current specimen.
    Specimen* second = sample->startSpecimen("S2");
    EXPECT_EQ(sample->getCurrentSpecimen(), second);
    sample->endSpecimen();
    EXPECT_EQ(sample->getCurrentSpecimen(), nullptr);

    // The first specimen keeps its warnings, in the order added, after it stops being current.
    EXPECT_EQ(first->warningTexts(),
              (std::vector<std::string>{"Abort in TavrixAnalogBringOnlineTestSegment : Unable to release security",
                                        "second"}));
    EXPECT_EQ(first->getWarnings().at(0).category(), 1);
    EXPECT_EQ(second->warningCount(), 0u);
    // Every specimen started stays listed, in start order.
    EXPECT_EQ(sample->specimens(), (std::vector<Specimen*>{first, second}));
}

TEST_F(SpecimenTest, WarningsAddedFromTwoThreadsAreAllKept) {
    Specimen* specimen = sample->startSpecimen();
    constexpr int kEach = 200;
    auto add = [&](const std::string& tag) {
        for (int i = 0; i < kEach; ++i) specimen->addWarnings(Error(tag + std::to_string(i)));
    };
    std::thread worker(add, "worker ");
    // The host's own 200 adds are finished before it reads, so the read sees at least that many
    // while the worker may still be adding.
    add("host ");
    // The host reads while the worker may still add.
    EXPECT_GE(specimen->warningTexts().size(), static_cast<std::size_t>(kEach));
    worker.join();
    const auto texts = specimen->warningTexts();
    // All 400 are kept, none lost to the concurrent adds.
    ASSERT_EQ(texts.size(), 2u * kEach);
    // Each thread's warnings keep their own order.
    std::vector<std::string> fromWorker;
    for (const auto& t : texts)
        if (t.rfind("worker ", 0) == 0) fromWorker.push_back(t);
    ASSERT_EQ(fromWorker.size(), static_cast<std::size_t>(kEach));
    EXPECT_EQ(fromWorker.front(), "worker 0");
    EXPECT_EQ(fromWorker.back(), "worker " + std::to_string(kEach - 1));
}

}  // namespace

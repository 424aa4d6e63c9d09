#pragma once
// Runs the window tests of a program whose main has set up the environment
// (platform, profile folder): the Qt application, every test, then the wait
// for the painting threads Qt started to end. Returns the tests' result.
namespace uikit::testing {

int runGuiTests(int argc, char** argv);

}  // namespace uikit::testing

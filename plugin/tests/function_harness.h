#pragma once
// The brick's formula functions in a host of their own: a current specimen,
// the host's variables, scripted modal answers, the test's stops counted,
// and the registry pointing the functions at a database.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/temp_dir.h"
#include "plugin/base_tavrix_analog_function.h"
#include "plugin/brick_entry_points.h"
#include "testkit/app.h"
#include "testkit/argument_tokens.h"
#include "testkit/stop_test_command.h"
#include "testkit/variable_manager.h"
#include "uikit/testing/scripted_answers.h"

namespace functiontest {

// What one evaluation left behind.
struct Evaluation {
    long result = 0;     // evaluate's return value
    long stored = 0;     // the function's result value afterwards
    std::vector<std::string> messageBoxes;
    std::vector<std::string> warnings;  // added to the specimen by this evaluation
    int stops = 0;
    double testStatus = 0.0;
};

class FunctionHarness {
public:
    FunctionHarness() {
        VariableManager::instance()->reset();
        VariableManager::instance()->startRun();
        App::instance()->getSample(-1)->clear();
        specimen_ = App::instance()->getSample(-1)->startSpecimen("S1");
        previousStop_ = StopTestCommand::installStopHandler([this] { ++stops_; });
    }
    ~FunctionHarness() {
        StopTestCommand::installStopHandler(previousStop_);
        App::instance()->getSample(-1)->clear();
        VariableManager::instance()->reset();
        ::unsetenv("VELMOR_REGISTRY");
    }
    FunctionHarness(const FunctionHarness&) = delete;
    FunctionHarness& operator=(const FunctionHarness&) = delete;

    // The registry's database settings, read by functions made afterwards.
    void useDatabase(const std::string& server, const std::string& database) {
        const std::string text = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX]\nSQLServer=" + server +
                                 "\nSQLDatabase=" + database + "\n";
        ::setenv("VELMOR_REGISTRY", dir_.write("registry.ini", text).c_str(), 1);
    }

    // A function made by the brick, with constant arguments.
    static std::unique_ptr<BaseTavrixAnalogFunction> make(const std::string& className,
                                                          const std::vector<TokenValue>& arguments) {
        std::unique_ptr<BaseTavrixAnalogFunction> function(
            dynamic_cast<BaseTavrixAnalogFunction*>(ProduceObject(className)));
        if (!function) {
            ADD_FAILURE() << className << " is not produced";
            return nullptr;
        }
        for (const TokenValue& value : arguments)
            function->addArgument(std::make_unique<ConstantToken>(value, value.asString()));
        return function;
    }

    // Evaluates once, answering OK to a message box.
    Evaluation evaluate(BaseTavrixAnalogFunction& function) {
        uikit::testing::ScopedScriptedAnswers answers;
        answers->answerMessageBox(platform::kIdOk);
        const std::size_t warningsBefore = specimen_->warningCount();
        stops_ = 0;
        Evaluation e;
        e.result = function.evaluate(1).asInteger();
        e.stored = function.getValue().asInteger();
        e.messageBoxes = answers->messageBoxTexts();
        const std::vector<std::string> all = specimen_->warningTexts();
        e.warnings.assign(all.begin() + static_cast<std::ptrdiff_t>(warningsBefore), all.end());
        e.stops = stops_;
        e.testStatus = VariableManager::instance()->getVariable(kTestStatusVariable)->getValue();
        VariableManager::instance()->getVariable(kTestStatusVariable)->setValue(0.0);
        return e;
    }

    const testsupport::TempDir& dir() const { return dir_; }

private:
    testsupport::TempDir dir_;
    Specimen* specimen_ = nullptr;
    int stops_ = 0;
    StopTestCommand::StopHandler previousStop_;
};

}  // namespace functiontest

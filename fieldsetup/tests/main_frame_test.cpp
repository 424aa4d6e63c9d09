// The main window: establishing communications, lost-link supervision,
// closing, menus, layout and view selection, on an in-process simulated sensor.
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <set>

#include "language/string_ids.h"
#include "sensorlink/wire_protocol.h"

#include "communications_log_view.h"
#include "platform/main_window_poster.h"
#include "field_setup_fixture.h"
#include "port_selection_dialog.h"
#include "sensor_info_view.h"
#include "version_dialog.h"

namespace fieldsetup::testing {
namespace {

using Clock = std::chrono::steady_clock;

std::string cell(QTableWidget* list, int row, int column) {
    return list->item(row, column) ? list->item(row, column)->text().toStdString() : std::string("<none>");
}

// The popup that holds a command is taken to be the action's parent. The result is null if the
// command is not in the menu or its parent is not a menu.
QMenu* popupOf(MainFrame& frame, int commandId) {
    QAction* action = frame.menu()->findCommand(commandId);
    return action ? qobject_cast<QMenu*>(action->parent()) : nullptr;
}

using MainFrameTest = FieldSetupTest;

// Opens on the COM port with openMainWindow's second argument false. It then checks that no view
// is current (-1) until establishing completes and view 0 is current afterwards, and it checks the
// LED, the security release and the exact order of requests.
TEST_F(MainFrameTest, EstablishingBringsTheSensorOnlineReleasesItAndShowsTheInformation) {
    openMainWindow(kCom, false);
    EXPECT_EQ(frame->statusPanel()->portText().toStdString(), "COM:21");
    EXPECT_EQ(frame->currentView(), -1);
    ASSERT_TRUE(waitForStatus("Communications established with sensor"));
    EXPECT_EQ(frame->currentView(), 0);
    EXPECT_EQ(frame->linkState(), kLinkIdle);
    EXPECT_EQ(frame->statusPanel()->ledPicture(), std::string("BMP_ERROR_OK"));
    EXPECT_TRUE(model->securityReleased());
    ASSERT_TRUE(waitForStatus("Communications Complete"));
    EXPECT_FALSE(frame->isBusy());
    const auto order = heard(*model);
    // S41 is the write of field $41, the one the refused-release test below makes fail; the nine G
    // requests after it are the information view's reads.
    const std::vector<std::string> expected{"B", "S41", "G1D", "G0A", "G16", "G19", "G47", "G1A", "G1B", "G1C", "G1E"};
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(frame->view(0)->isVisible());
    // The view's host sits exactly at viewRect, and the view fills its host from 0,0.
    EXPECT_EQ(frame->viewHost(0)->geometry(), frame->viewRect());
    EXPECT_EQ(frame->view(0)->geometry(), QRect(QPoint(0, 0), frame->viewRect().size())) << "the view fills its place";
}

// With a silent sensor the window asks only after two failed bring-online requests. The answer
// handler checks the window's state at the moment of asking, then lets the sensor answer again so
// that Retry succeeds.
TEST_F(MainFrameTest, TwoFailedBringOnlinesAskAndRetryStartsAgain) {
    simulator::FaultSettings silent;
    silent.silent = true;
    model->setFaults(silent);
    const int cyclesBefore = model->powerCycles();
    answers->answerMessageBox([&](const uikit::MessageBoxQuestion& q) {
        // Two bring-online requests of three attempts, each with its power cycle.
        EXPECT_EQ(model->powerCycles() - cyclesBefore, 2 * 3);
        EXPECT_EQ(frame->linkState(), kLinkIdle);
        EXPECT_FALSE(frame->isBusy());
        EXPECT_EQ(q.flags, platform::kMbRetryCancel | platform::kMbIconInformation);
        model->setFaults({});  // power is back
        // Retry makes the window establish again, this time against an answering sensor.
        return platform::kIdRetry;
    });
    openMainWindow(kCom, false);
    // 30 s leaves room for six attempts, each with its power cycle, on a silent line.
    ASSERT_TRUE(waitForStatus("Can not establish communications with sensor", 30000));
    ASSERT_EQ(answers->messageBoxTexts().size(), 1u);
    EXPECT_EQ(answers->messageBoxTexts()[0], uikit::loadString(language::text::kCannotEstablishQuestion));
    // After the failure, the LED shows any picture but the OK one.
    EXPECT_EQ(frame->statusPanel()->ledPicture() != std::string("BMP_ERROR_OK"), true);
    ASSERT_TRUE(waitForStatus("Communications Complete", 20000));
    EXPECT_EQ(frame->currentView(), 0);
}

TEST_F(MainFrameTest, ARefusedSecurityReleaseStaysInStateOneWithItsError) {
    simulator::FaultSettings refuse;
    // Refusing field $41 makes the release fail. The link stays in its releasing-security state,
    // no view becomes current and the LED blinks.
    refuse.refusedFields = {0x41};
    model->setFaults(refuse);
    openMainWindow(kCom, false);
    ASSERT_TRUE(waitForStatus("Error writing field $41"));
    EXPECT_EQ(frame->linkState(), kLinkReleasingSecurity);
    EXPECT_EQ(frame->currentView(), -1);
    EXPECT_FALSE(frame->isBusy());
    EXPECT_TRUE(frame->statusPanel()->isBlinking());
    // Communications are not established: Refresh establishes them again,
    // and the sensor refuses again.
    model->clearFramesReceived();
    command(kCmdRefresh);
    ASSERT_TRUE(waitForStatus("Establish Communications"));
    ASSERT_TRUE(waitForStatus("Error writing field $41"));
    // Only the bring-online and the refused write are heard; no view read follows a failed
    // release.
    EXPECT_EQ(heard(*model), (std::vector<std::string>{"B", "S41"}));
    EXPECT_EQ(frame->currentView(), -1);
}

// After Cancel on "can not be established" no view has been read: the
// Refresh button and F5 establish communications again, as Communications >
// Establish does, and the window goes on to the information view.
TEST_F(MainFrameTest, AfterCancelOnCanNotBeEstablishedRefreshAndF5EstablishAgain) {
    // Each way gets a fresh window and device. The end of the loop destroys both, so the next
    // pass's openMainWindow starts over.
    const struct {
        const char* name;
        std::function<void()> refresh;
    } ways[] = {
        {"button", [this] { QTest::mouseClick(frame->refreshButton(), Qt::LeftButton); }},
        {"F5", [this] { QTest::keyClick(frame.get(), Qt::Key_F5); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        simulator::FaultSettings silent;
        silent.silent = true;
        model->setFaults(silent);
        // Cancel leaves communications unestablished, with no view current.
        answers->answerMessageBox(platform::kIdCancel);
        openMainWindow(kCom, false);
        ASSERT_TRUE(waitForStatus("Can not establish communications with sensor", 30000));
        // The test waits until nothing runs or is awaited, so the refresh below starts from an
        // idle window.
        ASSERT_TRUE(waitFor([&] { return !frame->isBusy() && !frame->isAwaitingResult(); }));
        EXPECT_EQ(frame->currentView(), -1);
        model->setFaults({});
        model->clearFramesReceived();
        way.refresh();
        ASSERT_TRUE(waitForStatus("Communications Complete"));
        const auto requests = heard(*model);
        ASSERT_GE(requests.size(), 2u);
        EXPECT_EQ(requests[0], "B");
        EXPECT_EQ(requests[1], "S41");
        EXPECT_EQ(frame->currentView(), 0);
        // The window goes first, then the device's port is closed and the device is released.
        frame.reset();
        device->closePort();
        device.reset();
    }
}

TEST_F(MainFrameTest, ALostLineIsReopenedEvery500MsAndAfterElevenAttemptsTheUserIsAsked) {
    openMainWindow();
    std::vector<Clock::time_point> asked;
    int attemptsWhenAsked = -1;
    answers->answerMessageBox([&](const uikit::MessageBoxQuestion& q) {
        asked.push_back(Clock::now());
        // The handler records the attempt count at the moment of asking and expects the reconnect
        // timer to be stopped while the question is open.
        attemptsWhenAsked = frame->reconnectAttempts();
        EXPECT_EQ(q.text, "Serial communications port COM21 no longer exists, please check the connection and retry.");
        EXPECT_EQ(q.flags, platform::kMbRetryCancel | platform::kMbIconQuestion);
        EXPECT_FALSE(frame->isReconnectTimerActive());
        return platform::kIdRetry;
    });
    const auto lost = Clock::now();
    line.disconnect();
    command(kCmdRefresh);  // the next exchange finds the line gone
    ASSERT_TRUE(waitForStatus("Lost communication with COM21, trying to reconnect..."));
    EXPECT_TRUE(frame->statusPanel()->isBlinking());
    ASSERT_TRUE(waitFor([&] { return !asked.empty(); }, 15000));
    EXPECT_EQ(attemptsWhenAsked, MainFrame::kMaxReconnectAttempts);
    // Eleven attempts have ten 500 ms gaps between them; allowing 50 ms slack per gap gives at
    // least 4500 ms from the loss to the question.
    EXPECT_GE(asked[0] - lost, std::chrono::milliseconds(10 * 450)) << "eleven attempts 500 ms apart";
    // Retry starts a fresh count; the line comes back during it.
    ASSERT_TRUE(waitFor([&] { return frame->reconnectAttempts() == 2; }));
    line.reconnect();
    ASSERT_TRUE(waitForStatus("Communications Complete"));
    // A successful reopen resets the count to 0 and stops the timer, and the question was asked
    // only once.
    EXPECT_EQ(frame->reconnectAttempts(), 0);
    EXPECT_FALSE(frame->isReconnectTimerActive());
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(frame->linkState(), kLinkIdle);
}

// Cancel on the lost-line question closes the window; 15 s covers the eleven attempts made before
// the question is asked.
TEST_F(MainFrameTest, CancellingTheLostLineQuestionClosesTheWindow) {
    openMainWindow();
    answers->answerMessageBox(platform::kIdCancel);
    line.disconnect();
    command(kCmdRefresh);
    ASSERT_TRUE(waitFor([&] { return frame->isClosed(); }, 15000));
}

// The reopening is done by an opener of the test's that lets a second
// lost-link message arrive while the first is being handled.
TEST_F(MainFrameTest, ALostLinkMessageArrivingDuringTheHandlingIsDropped) {
    // Port 22 gets its own wire and controller, apart from the fixture's line.
    constexpr int kPort = 22;
    auto wire = simulator::InProcessLine::makeWire("COM22");
    simulator::InProcessLine::Controller control{wire};
    // The opener runs on the port's own thread.
    std::atomic<int> opens{0};
    std::atomic<bool> failing{false};
    // While `failing` is set, the opener posts a lost-link message and handles events before it
    // reports failure, so that message arrives during the window's handling of the first one.
    // Otherwise it opens a line on the wire.
    platform::registerInProcessPort(kPort, [&](int& error) -> std::unique_ptr<platform::SerialLine> {
        ++opens;
        if (failing) {
            platform::postToMainWindow(kLostLinkMessage);
            QCoreApplication::processEvents();  // it arrives now, in the middle of the handling
            error = ENOENT;
            return nullptr;
        }
        error = 0;
        return std::make_unique<simulator::InProcessLine>(model, wire, false);
    });
    openMainWindow(kPort);
    control.disconnect();
    failing = true;
    // The count is reset after the line is cut, so only the opens made by the reconnect are
    // counted.
    opens = 0;
    command(kCmdRefresh);
    ASSERT_TRUE(waitFor([&] { return opens >= 1; }));
    QCoreApplication::processEvents();
    // Exactly one open and one attempt, after pending events have been handled, show that the
    // second message started no reopening of its own.
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(frame->reconnectAttempts(), 1);
    // Teardown runs window, then port, then the opener's registration. The opener captures this
    // test's locals by reference and must not outlive them.
    frame.reset();
    device->closePort();
    platform::unregisterInProcessPort(kPort);
}

// Without parameter writes, a close message closes the window within 2 s and leaves the
// power-cycle count unchanged.
TEST_F(MainFrameTest, WithoutParameterWritesTheWindowClosesAtOnce) {
    openMainWindow();
    const int cycles = model->powerCycles();
    uikit::postMessage(frame.get(), uikit::kWmClose);
    ASSERT_TRUE(waitFor([&] { return frame->isClosed(); }, 2000));
    EXPECT_EQ(model->powerCycles(), cycles);
    EXPECT_FALSE(frame->isVisible());
}

// After a write the sensor's power is cycled before the window goes, also
// when a read was under way as the close came.
TEST_F(MainFrameTest, AfterAParameterWriteClosingCyclesThePowerFirst) {
    openMainWindow();
    // Marking parameters written means the close must cycle the power first; the refresh puts a
    // read under way as the close arrives.
    frame->markParametersWritten();
    const int cycles = model->powerCycles();
    int cyclesWhenClosed = -1;
    command(kCmdRefresh);
    uikit::postMessage(frame.get(), uikit::kWmClose);
    // The power-cycle count is sampled at the first poll that sees the window closed, so the cycle
    // is shown to have happened by then.
    ASSERT_TRUE(waitFor([&] {
        if (frame->isClosed() && cyclesWhenClosed < 0) cyclesWhenClosed = model->powerCycles();
        return frame->isClosed();
    }));
    EXPECT_EQ(cyclesWhenClosed, cycles + 1);
    EXPECT_FALSE(model->rts()) << "the sensor is left powered";
}

// Parameters were written and the line goes: however the close meets the
// lost line (before the loss is noticed, during the reopening, or while the
// "no longer exists" question is open and answered Cancel), the window
// closes, within the device's time-outs.
TEST_F(MainFrameTest, AfterAParameterWriteTheWindowClosesEvenAsTheLineIsLost) {
    // Each case loses the line and closes in its own way. After each case the loop destroys the
    // window and device and reconnects the line.
    const struct {
        const char* name;
        std::function<void()> loseLineAndClose;
    } cases[] = {
        {"close before the loss is noticed",
         [this] {
             line.disconnect();
             command(kCmdRefresh);
             uikit::postMessage(frame.get(), uikit::kWmClose);
         }},
        {"close while the port is being reopened",
         [this] {
             line.disconnect();
             command(kCmdRefresh);
             ASSERT_TRUE(waitForStatus("Lost communication with COM21, trying to reconnect..."));
             uikit::postMessage(frame.get(), uikit::kWmClose);
         }},
        {"close while the question is open, then Cancel",
         [this] {
             // The handler posts the close and handles it while the question is still open, and
             // only then answers Cancel.
             answers->answerMessageBox([this](const uikit::MessageBoxQuestion&) {
                 uikit::postMessage(frame.get(), uikit::kWmClose);
                 QCoreApplication::processEvents();
                 return platform::kIdCancel;
             });
             line.disconnect();
             command(kCmdRefresh);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openMainWindow();
        frame->markParametersWritten();
        c.loseLineAndClose();
        ASSERT_TRUE(waitFor([&] { return frame->isClosed(); }, 20000));
        EXPECT_FALSE(frame->isVisible());
        EXPECT_FALSE(frame->isBusy());
        frame.reset();
        device->closePort();
        device.reset();
        // The line is restored so that the next case's openMainWindow can establish.
        line.reconnect();
    }
}

TEST_F(MainFrameTest, MenuItemsShowTheirStatesAndEnglishIsTheOnlyLanguage) {
    openMainWindow();
    // state() first emits the popup's aboutToShow, so whatever sets the item states on showing has
    // run before enabled and checked are read.
    auto state = [&](int id) {
        QMenu* popup = popupOf(*frame, id);
        if (popup) emit popup->aboutToShow();
        QAction* a = frame->menu()->findCommand(id);
        return std::pair{a->isEnabled(), a->isChecked()};
    };
    EXPECT_EQ(state(kCmdToggleAutoReattempt), std::pair(true, true));
    EXPECT_EQ(state(kCmdMillimetres), std::pair(true, true));
    EXPECT_EQ(state(kCmdInches), std::pair(true, false));
    EXPECT_EQ(state(kCmdEnglish), std::pair(true, true));
    // The other languages are listed but disabled and unchecked.
    for (int id : {kCmdGerman, kCmdFrench, kCmdItalian, kCmdSpanish}) EXPECT_EQ(state(id), std::pair(false, false)) << id;
    for (int id : {kCmdSelectPort, kCmdRefresh, kCmdVersionInformation, kCmdBackupToFile})
        EXPECT_EQ(state(id).first, true) << id;
    command(kCmdToggleAutoReattempt);
    // A short wait lets the toggle take effect before its state is read again.
    QTest::qWait(50);
    EXPECT_EQ(state(kCmdToggleAutoReattempt), std::pair(true, false));
    EXPECT_EQ(frame->menu()->findCommand(kCmdSelectPort)->text().toStdString(), "&Select Communications Port...");
    EXPECT_EQ(frame->menu()->findCommand(kCmdExit)->text().toStdString(), "&Exit");
    EXPECT_EQ(frame->windowTitle().toStdString(), "VELMOR Tavrix Analog Field Setup");
}

TEST_F(MainFrameTest, TheCurrentLanguageOrUnitChangesNothingWhileANewUnitRetranslatesAndRefreshes) {
    openMainWindow();
    auto* info = static_cast<SensorInfoView*>(frame->view(0));
    const int before = model->requestsReceived();
    command(kCmdEnglish);
    command(kCmdMillimetres);
    QTest::qWait(400);
    EXPECT_EQ(model->requestsReceived(), before) << "no refresh";
    // Row 2, column 1 of the information list holds a length: 1000.0 in millimetres, which becomes
    // 39.4 in inches (1000 / 25.4 = 39.37).
    EXPECT_EQ(cell(info->sensorList(), 2, 1), "1000.0");

    command(kCmdInches);
    // At least nine new requests are expected: the information view's nine reads, as in the
    // bring-online order.
    ASSERT_TRUE(waitFor([&] { return model->requestsReceived() >= before + 9 && statusText() == "Communications Complete"; }));
    EXPECT_EQ(lengthUnit, sensorlink::LengthUnit::Inches);
    EXPECT_EQ(cell(info->sensorList(), 2, 1), "39.4");
    EXPECT_EQ(cell(info->sensorList(), 2, 2), "in");
    // Destroying the window stores the settings; after the switch to inches, LengthUnit is stored
    // as 1.
    frame.reset();
    EXPECT_EQ(appProfile().getProfileInt(kProfileSection, "LengthUnit", -1), 1) << "stored as the window goes";
    EXPECT_EQ(appProfile().getProfileInt(kProfileSection, "AutoEstablishComm", -1), 1);
}

TEST_F(MainFrameTest, AClickOrReturnOnAnotherEntrySwitchesTheView) {
    openMainWindow();
    QListWidget* list = frame->viewList();
    auto click = [&](int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    };
    const int before = model->requestsReceived();
    // A click on the entry already shown reads nothing from the sensor.
    click(0);  // the current view
    QTest::qWait(300);
    EXPECT_EQ(model->requestsReceived(), before);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::qWait(50);
    EXPECT_EQ(frame->currentView(), 0) << "the keyboard moves the selection only";
    click(4);
    ASSERT_TRUE(waitFor([&] { return frame->currentView() == 4; }));
    EXPECT_FALSE(frame->view(0)->isVisible());
    EXPECT_TRUE(frame->view(4)->isVisible());
    auto* log = static_cast<CommunicationsLogView*>(frame->view(4));
    // The log view shows one line for each entry of the device's communications log.
    EXPECT_EQ(static_cast<std::size_t>(log->logLines()->count()), device->getCommunicationsLog()->size());
    // All eight entries have text, and the eighth is the firmware download.
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(list->item(i)->text().isEmpty()) << i;
    EXPECT_EQ(list->item(7)->text().toStdString(), "Download Firmware");

    // From the keyboard: the arrows move to an entry, Return shows it.
    list->setFocus();
    // Two steps up from entry 4 select entry 2 without switching to it; Return then shows it.
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(frame->currentView(), 4);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return frame->currentView() == 2; }));
    EXPECT_TRUE(frame->view(2)->isVisible());
}

TEST_F(MainFrameTest, TheMenuBarIsReachableFromTheKeyboard) {
    openMainWindow();
    frame->activateWindow();
    QMenuBar* bar = frame->menuBar();
    // Escape closes an open menu, as the user would, and the window is
    // active again for the next key.
    const auto closeMenus = [&] {
        while (QWidget* open = QApplication::activePopupWidget()) QTest::keyClick(open, Qt::Key_Escape);
        if (bar->activeAction() != nullptr) QTest::keyClick(bar, Qt::Key_Escape);
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    };
    const auto openMenuTitle = [&] {
        QAction* active = bar->activeAction();
        return active != nullptr ? active->text().toStdString() : std::string("<none>");
    };
    // Every item of every menu has a letter of its own.
    std::function<void(QWidget*)> checkLetters = [&](QWidget* menu) {
        std::set<QChar> letters;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
            EXPECT_FALSE(mnemonic.isEmpty()) << action->text().toStdString();
            const int at = action->text().indexOf('&');
            EXPECT_TRUE(letters.insert(action->text()[at + 1].toLower()).second) << action->text().toStdString();
            if (action->menu() != nullptr) checkLetters(action->menu());
        }
    };
    // Starts at the menu bar, whose actions are the menu titles.
    checkLetters(bar);

    // F10 is expected to activate the first menu, Communications.
    QTest::keyClick(frame.get(), Qt::Key_F10);
    EXPECT_EQ(openMenuTitle(), "&Communications");
    closeMenus();

    // Alt with F opens the menu whose letter is F.
    QTest::keyClick(frame.get(), Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(openMenuTitle(), "&Factory");
    closeMenus();

    // Alt pressed and released alone enters the menu bar.
    QTest::keyPress(frame.get(), Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(frame.get(), Qt::Key_Alt, Qt::NoModifier);
    EXPECT_EQ(openMenuTitle(), "&Communications");
    closeMenus();
}

// Each way first clears the status text, so waitForStatus waits for this refresh's completion
// rather than finding the last one. The request count must then grow by exactly the information
// view's steps.
TEST_F(MainFrameTest, TheRefreshButtonAndF5ReadTheCurrentViewAgain) {
    openMainWindow();
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "button" : "F5");
        const int before = model->requestsReceived();
        frame->statusPanel()->setText("");
        if (way == 0)
            QTest::mouseClick(frame->refreshButton(), Qt::LeftButton);
        else
            QTest::keyClick(frame.get(), Qt::Key_F5);
        ASSERT_TRUE(waitForStatus("Communications Complete"));
        EXPECT_EQ(model->requestsReceived(), before + SensorInfoView::kSteps);
    }
}

// At 1200x800, the view list takes the left fifth of the client area and the view rect starts
// where the list ends. The view rect ends at nine tenths of the client plus status height, and the
// refresh button fills the space below it.
TEST_F(MainFrameTest, TheLayoutFollowsTheWindowSize) {
    openMainWindow();
    frame->resize(1200, 800);
    QTest::qWait(50);
    const QWidget* client = frame->viewArea();
    // The height for the nine-tenths split includes the status panel.
    const int clientHeight = client->height() + frame->statusPanel()->height();
    // Widths are truncated: a client 1184 px wide gives a list 236 px wide (0.2 × 1184 = 236.8).
    EXPECT_EQ(frame->viewList()->geometry(), QRect(0, 0, static_cast<int>(0.2 * client->width()), client->height()));
    EXPECT_EQ(frame->viewRect().left(), static_cast<int>(0.2 * client->width()));
    EXPECT_EQ(frame->viewRect().bottom() + 1, static_cast<int>(0.9 * clientHeight));
    EXPECT_EQ(frame->refreshButton()->geometry().top(), frame->viewRect().bottom() + 1);
    EXPECT_EQ(frame->refreshButton()->geometry().bottom(), client->height() - 1);
    EXPECT_EQ(frame->viewHost(0)->geometry(), frame->viewRect());
    EXPECT_EQ(frame->view(0)->geometry(), QRect(QPoint(0, 0), frame->viewRect().size())) << "the view fills its place";
    EXPECT_EQ(frame->refreshButton()->text().toStdString(), "Click Here To Refresh Data (F5)");
    const auto panes = frame->statusPanel()->paneWidths();
    // The third status pane is 13% of the panel's width, by integer division.
    EXPECT_EQ(panes[2], frame->statusPanel()->width() * 13 / 100);
}

TEST_F(MainFrameTest, ChoosingDemonstrationModeFromTheMenuReopensAndEstablishesAgain) {
    openMainWindow();
    // The dialog answer checks that the dialog opened on the current port, then picks port 0. The
    // window shows port 0 as demonstration mode and reads the serial number from its demonstration
    // file.
    answers->answerDialog([](QDialog& d) {
        auto& dialog = dynamic_cast<PortSelectionDialog&>(d);
        EXPECT_EQ(dialog.getPort(), kCom);
        dialog.portList()->selectPort(0);
        dialog.ok();
        return dialog.result();
    });
    // Clearing the status lets the later wait see the new port's completion.
    frame->statusPanel()->setText("");
    command(kCmdSelectPort);
    ASSERT_TRUE(waitFor([&] { return currentPort == 0; }));
    EXPECT_EQ(frame->statusPanel()->portText().toStdString(), "Demonstration Mode");
    ASSERT_TRUE(waitForStatus("Communications Complete"));
    auto* info = static_cast<SensorInfoView*>(frame->view(0));
    EXPECT_EQ(cell(info->sensorList(), 0, 1), "204817") << "the demonstration file's serial number";
}

// A port chosen while an exchange runs on a silent sensor: the close waits
// for the device's worker to end that exchange, on a thread of its own. The
// window goes on handling its events meanwhile and shows the port closing;
// the new port is then opened and established.
TEST_F(MainFrameTest, TheWindowHandlesEventsWhileAPortCloseWaitsForTheWorker) {
    openMainWindow();
    simulator::FaultSettings silent;
    silent.silent = true;
    // A silent sensor keeps an exchange waiting for its reply at the moment the port is switched.
    model->setFaults(silent);
    command(kCmdRefresh);
    ASSERT_TRUE(waitFor([&] { return frame->isAwaitingResult(); }));
    answers->answerDialog([](QDialog& d) {
        auto& dialog = dynamic_cast<PortSelectionDialog&>(d);
        dialog.portList()->selectPort(0);
        dialog.ok();
        return dialog.result();
    });
    // A timer of the window's thread: each of its ticks handled while the
    // port is closing is counted.
    int turnsWhileClosing = 0;
    QTimer watch;
    watch.setInterval(5);
    // The timer ticks every 5 ms. A tick counts only while the supervisor is switching ports and
    // the port pane ends in " closing", so two counted ticks show that the event loop ran during
    // the close.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (frame->supervisor().isSwitchingPort() && frame->statusPanel()->portText().endsWith(" closing"))
            ++turnsWhileClosing;
    });
    watch.start();
    command(kCmdSelectPort);
    ASSERT_TRUE(waitFor([&] { return currentPort == 0; }));
    watch.stop();
    EXPECT_GE(turnsWhileClosing, 2) << "events were handled while the close waited";
    EXPECT_EQ(frame->statusPanel()->portText().toStdString(), "Demonstration Mode");
    ASSERT_TRUE(waitForStatus("Communications Complete"));
}

TEST_F(MainFrameTest, TheVersionDialogShowsTheProgramAndItsVersion) {
    openMainWindow();
    std::string title, text;
    // The answer records the title and the text of the version line, then closes the dialog with
    // OK.
    answers->answerDialog([&](QDialog& d) {
        auto& dialog = dynamic_cast<VersionDialog&>(d);
        title = dialog.windowTitle().toStdString();
        text = dynamic_cast<QLineEdit*>(dialog.control(VersionDialog::kTextId))->text().toStdString();
        return uikit::kDialogOk;
    });
    command(kCmdVersionInformation);
    // The test waits until the dialog has been shown and answered.
    ASSERT_TRUE(waitFor([&] { return !text.empty(); }));
    EXPECT_EQ(title, "VELMOR Tavrix Analog Field Setup");
    EXPECT_EQ(text, "VELMOR Tavrix Analog Field Setup V1.006.001");
}

// A new panel has no state (-1) and shows the grey LED. State 0 blinks between the error and grey
// pictures, and state 1 is a steady OK.
TEST(StatusPanel, TheLedIsGreyGreenOrBlinkingRed) {
    StatusPanel panel;
    EXPECT_EQ(panel.ledState(), -1);
    EXPECT_EQ(panel.ledPicture(), std::string("BMP_DORVA_GRAY_LED"));
    panel.setLed(0);
    EXPECT_EQ(panel.ledPicture(), std::string("BMP_ERROR_ERROR"));
    EXPECT_TRUE(panel.isBlinking());
    std::vector<std::string> seen{panel.ledPicture()};
    // Each change of picture is recorded until three have been seen, within 3 s: error, grey,
    // error.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        if (seen.back() != panel.ledPicture()) seen.emplace_back(panel.ledPicture());
        return seen.size() >= 3;
    }, 3000));
    EXPECT_EQ(seen, (std::vector<std::string>{"BMP_ERROR_ERROR", "BMP_DORVA_GRAY_LED", "BMP_ERROR_ERROR"}));
    panel.setLed(0);  // the same state: the blinking goes on undisturbed
    EXPECT_TRUE(panel.isBlinking());
    panel.setLed(1);
    EXPECT_EQ(panel.ledPicture(), std::string("BMP_ERROR_OK"));
    EXPECT_FALSE(panel.isBlinking());
    panel.setLed(-1);
    EXPECT_EQ(panel.ledPicture(), std::string("BMP_DORVA_GRAY_LED"));
}

}  // namespace
}  // namespace fieldsetup::testing

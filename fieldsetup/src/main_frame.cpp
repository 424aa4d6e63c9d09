#include "main_frame.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenuBar>
#include <QResizeEvent>
#include <QShortcut>

#include "bitmaps.h"
#include "communications_log_view.h"
#include "dac_calibration_view.h"
#include "empty_view.h"
#include "factory_params_view.h"
#include "firmware_download_view.h"
#include "magnet_positions_view.h"
#include "output_setup_view.h"
#include "platform/main_window_poster.h"
#include "program_values.h"
#include "sensor_info_view.h"
#include "uikit/string_resources.h"
#include "window_messages.h"

namespace fieldsetup {
namespace {

struct ViewEntry {
    int textId;
    const char* icon;
    const char* templateName;  // of the views that are still empty
};

// The order of the entries in the view list.
constexpr ViewEntry kViewTable[MainFrame::kViewCount] = {
    {123, "BMP_DORVA_INFO", nullptr},                          // SensorInfoView
    {163, "BMP_DORVA_WRENCH", nullptr},                        // OutputSetupView, output 1
    {164, "BMP_DORVA_WRENCH", nullptr},                        // OutputSetupView, output 2
    {207, "BMP_DORVA_INFO", nullptr},                          // MagnetPositionsView
    {185, "BMP_DORVA_INFO", nullptr},                          // CommunicationsLogView
    {194, "BMP_DORVA_WRENCH", nullptr},                        // FactoryParamsView
    {197, "BMP_DORVA_WRENCH", nullptr},                        // DacCalibrationView
    {263, "BMP_DORVA_CONNECTION", nullptr},                    // FirmwareDownloadView
};
constexpr int kSensorInfoIndex = 0;
constexpr int kMagnetPositionsIndex = 3;
constexpr int kCommunicationsLogIndex = 4;
constexpr int kFactoryParamsIndex = 5;
constexpr int kDacCalibrationIndex = 6;
constexpr int kOutput1SetupIndex = 1;
constexpr int kOutput2SetupIndex = 2;
constexpr int kFirmwareDownloadIndex = 7;

QColor maskColourOf(const char* icon) {
    return std::string_view(icon) == "BMP_DORVA_WRENCH" ? QColor(0xFF, 0x00, 0xFF) : QColor(0xFF, 0xFF, 0xFF);
}

// The client area below the menu bar, laid out by the frame on every resize.
class ClientArea : public QWidget {
public:
    explicit ClientArea(std::function<void()> onResize) : onResize_(std::move(onResize)) {}

protected:
    void resizeEvent(QResizeEvent*) override { onResize_(); }

private:
    std::function<void()> onResize_;
};

}  // namespace

MainFrame::MainFrame(TavrixAnalogSerialDevice* device, int port, std::string demoFilePath)
    : device_(device), demoFilePath_(std::move(demoFilePath)), messageTarget_(std::make_shared<uikit::MessageTarget>(this)) {
    currentPort = port;
    setWindowIcon(programIcon());
    deviceCallback_ = std::make_unique<Callback>(this, &MainFrame::deviceResultArrived, 10);
    device_->uponDataArrival(deviceCallback_.get(), 0, 1, 0);
    // The device tells a lost line to the application's main window. The
    // notice carries the number of the line it is about, so that notices of
    // a line closed since are known.
    platform::installMainWindowPoster(
        [target = messageTarget_, line = lineNumber_](unsigned message, uintptr_t wParam, intptr_t lParam) {
            if (message == kLostLinkMessage) wParam = line->load();
            target->post(message, wParam, lParam);
        });
    lengthUnit = appProfile().getProfileInt(kProfileSection, "LengthUnit", 0);
    autoReattempt_ = appProfile().getProfileInt(kProfileSection, "AutoEstablishComm", 1);
    reconnectTimer_.setInterval(500);
    connect(&reconnectTimer_, &QTimer::timeout, this, [this] { whenIdle([this] { onReconnectTimer(); }); });
}

MainFrame::~MainFrame() {
    messageTarget_->detach();
    platform::installMainWindowPoster({});
    device_->uponDataArrival(nullptr, 0, 1, 0);
    deviceCallback_.reset();
    reconnectTimer_.stop();
    setBusy(false);
    appProfile().writeProfileInt(kProfileSection, "LengthUnit", lengthUnit);
    appProfile().writeProfileInt(kProfileSection, "AutoEstablishComm", autoReattempt_);
}

int MainFrame::create() {
    client_ = new ClientArea([this] { layoutClient(); });
    setCentralWidget(client_);

    viewList_ = new QListWidget(client_);
    viewList_->setProperty("controlId", kViewListId);
    viewList_->setSelectionMode(QAbstractItemView::SingleSelection);
    viewList_->setIconSize(QSize(16, 16));
    viewList_->setFrameShape(QFrame::Box);
    connect(viewList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int index = viewList_->row(item);
        whenIdle([this, index] {
            if (index != -1 && index != currentView_) selectView(index);
        });
    });

    for (int i = 0; i < kViewCount; ++i) {
        const ViewEntry& entry = kViewTable[i];
        new QListWidgetItem(QIcon(loadBitmap(entry.icon, maskColourOf(entry.icon))), QString(), viewList_);
        SensorView* view = nullptr;
        if (i == kSensorInfoIndex)
            view = new SensorInfoView(this, device_);
        else if (i == kMagnetPositionsIndex)
            view = new MagnetPositionsView(this, device_);
        else if (i == kOutput1SetupIndex || i == kOutput2SetupIndex)
            view = new OutputSetupView(this, device_, i == kOutput1SetupIndex ? 1 : 2);
        else if (i == kCommunicationsLogIndex)
            view = new CommunicationsLogView(this, device_);
        else if (i == kFactoryParamsIndex)
            view = new FactoryParamsView(this, device_);
        else if (i == kDacCalibrationIndex)
            view = new DacCalibrationView(this, device_);
        else if (i == kFirmwareDownloadIndex)
            view = new FirmwareDownloadView(this, device_);
        else
            view = new EmptyView(this, device_, entry.templateName);
        view->makeDialog(client_, nullptr);
        view->hide();
        views_[i] = view;
    }

    statusPanel_ = new StatusPanel(this);
    setStatusBar(statusPanel_);
    statusPanel_->setPort(currentPort);
    // The busy cursor is the frame's; the menu and the status line keep the
    // arrow, since they stay usable.
    statusPanel_->setCursor(Qt::ArrowCursor);

    refreshButton_ = new QPushButton(client_);
    refreshButton_->setProperty("controlId", kRefreshButtonId);
    refreshButton_->setFont(QFont(QStringLiteral("Arial"), 18));
    connect(refreshButton_, &QPushButton::clicked, this, [this] { whenIdle([this] { onCommand(kCmdRefresh); }); });
    // The texts name F5 for Refresh.
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(f5, &QShortcut::activated, this, [this] { whenIdle([this] { onCommand(kCmdRefresh); }); });

    buildMenu();
    menuBar()->setCursor(Qt::ArrowCursor);
    translateEverything();
    layoutClient();
    uikit::postMessage(this, uikit::kWmCommand, kCmdEstablishCommunications);
    return 0;
}

SensorView* MainFrame::view(int index) const { return index >= 0 && index < kViewCount ? views_[index] : nullptr; }

void MainFrame::layoutClient() {
    if (client_ == nullptr || viewList_ == nullptr) return;
    // The client rectangle reaches down to the bottom of the status line.
    const int statusHeight = statusPanel_ != nullptr ? statusPanel_->height() : 0;
    const int clientWidth = client_->width();
    const int clientHeight = client_->height() + statusHeight;
    const int statusTop = client_->height();
    const int columnRight = static_cast<int>(0.2 * clientWidth);
    viewList_->setGeometry(0, 0, columnRight, statusTop);
    viewRect_ = QRect(QPoint(columnRight, 0), QPoint(clientWidth - 1, static_cast<int>(0.9 * clientHeight) - 1));
    refreshButton_->setGeometry(columnRight, viewRect_.bottom() + 1, clientWidth - columnRight,
                                std::max(0, statusTop - viewRect_.bottom() - 1));
    if (SensorView* current = view(currentView_)) current->setGeometry(viewRect_);
}

void MainFrame::selectView(int index) {
    if (SensorView* old = view(currentView_)) {
        old->setNewValues();
        old->hide();
    }
    if (SensorView* next = view(index)) {
        next->setGeometry(viewRect_);
        next->show();
        next->getCurrentValues();
        viewList_->setCurrentRow(index);
    }
    currentView_ = index;
}

void MainFrame::translateEverything() {
    const std::string name = uikit::loadString(100);
    uikit::setAppDisplayName(name);
    setWindowTitle(QString::fromStdString(name));
    for (int i = 0; i < kViewCount; ++i) viewList_->item(i)->setText(uikit::loadQString(kViewTable[i].textId));
    refreshButton_->setText(uikit::loadQString(124));
    menu_->translate();
    for (SensorView* v : views_) v->translate();
    statusPanel_->setPort(currentPort);
}

void MainFrame::setBusy(bool on) {
    if (on == busy_) return;
    busy_ = on;
    // While a sequence runs, clicks on the view list, the views and the
    // refresh button fall through to the frame, which ignores them, so that
    // none starts a second sequence. The menu, the status line and the
    // window's own buttons stay in the user's hands: they can always
    // re-establish, change the port or close.
    if (client_ != nullptr) client_->setAttribute(Qt::WA_TransparentForMouseEvents, on);
    if (on)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

// Messages ------------------------------------------------------------------

bool MainFrame::event(QEvent* e) {
    if (const auto* message = uikit::MessageEvent::from(e)) {
        const unsigned number = message->message;
        const uintptr_t wParam = message->wParam;
        const intptr_t lParam = message->lParam;
        whenIdle([this, number, wParam, lParam] { dispatchMessage(number, wParam, lParam); });
        return true;
    }
    return QMainWindow::event(e);
}

void MainFrame::dispatchMessage(unsigned message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case kDeviceResultMessage: {
            const auto result = static_cast<int>(lParam);
            const auto request = static_cast<uint64_t>(wParam);
            pauseThen(100, [this, result, request] { actOnDeviceResult(result, request); });
            break;
        }
        case kBusyMessage: setBusy(wParam != 0); break;
        case kStatusTextMessage:
            if (!statusTexts_.empty()) {
                statusPanel_->setText(statusTexts_.front());
                statusTexts_.pop_front();
            }
            break;
        case kResultMessage: statusPanel_->setLed(lParam == 1 ? 1 : 0); break;
        case kLostLinkMessage: onLostLink(static_cast<uint64_t>(wParam)); break;
        case uikit::kWmCommand:
            if (wParam == kCmdEstablishCommunications && lParam == kAutomaticReattempt)
                establishCommunications();  // keeps counting the failed refreshes
            else
                onCommand(static_cast<int>(wParam));
            break;
        case uikit::kWmClose: onCloseMessage(); break;
        default: break;
    }
}

void MainFrame::whenIdle(std::function<void()> action) {
    if (pauses_ > 0) {
        heldBack_.push_back(std::move(action));
        return;
    }
    action();
}

void MainFrame::pauseThen(int milliseconds, std::function<void()> then) {
    ++pauses_;
    QTimer::singleShot(milliseconds, this, [this, then = std::move(then)] {
        --pauses_;
        then();
        drainHeldBack();
    });
}

void MainFrame::drainHeldBack() {
    while (pauses_ == 0 && !heldBack_.empty()) {
        auto action = std::move(heldBack_.front());
        heldBack_.pop_front();
        action();
    }
}

void MainFrame::postUntilAccepted(std::function<int()> post, SensorView* poster) {
    forgetRequests();
    requestPoster_ = poster;
    tryPost(postingRound_, std::move(post));
}

void MainFrame::postStatusText(std::string text) {
    // The text travels beside the message, not in it: a view may be gone (a
    // dialog's view) or have a new text by the time the message is handled.
    statusTexts_.push_back(std::move(text));
    uikit::postMessage(this, kStatusTextMessage);
}

void MainFrame::tryPost(uint64_t round, std::function<int()> post) {
    if (round != postingRound_) return;  // a later post or a closed port made this one obsolete
    if (!device_->isPortOpen()) {
        // No worker serves a closed port: the request fails at once instead
        // of being posted for ever. It counts as a request with its result.
        awaitedRequest_ = ++requestsPosted_;
        resultsDelivered_.fetch_add(1);
        uikit::postMessage(this, kDeviceResultMessage, awaitedRequest_, 0);
        return;
    }
    if (post() != 0) {
        awaitedRequest_ = ++requestsPosted_;
        return;
    }
    ++postsPending_;
    pauseThen(50, [this, round, post = std::move(post)] {
        --postsPending_;
        tryPost(round, post);
    });
}

void MainFrame::forgetRequests() {
    awaitedRequest_ = 0;
    requestPoster_ = nullptr;
    ++postingRound_;
}

void MainFrame::closeDevicePort() {
    device_->closePort();
    lineNumber_->fetch_add(1);
    forgetRequests();
    requestsPosted_ = resultsDelivered_.load();
}

void MainFrame::clearViewValues() {
    for (SensorView* v : views_) v->clearValues();
}

void MainFrame::closeEvent(QCloseEvent* e) {
    if (!closeApproved_) {
        // A close from outside takes the way of the close message, so that a
        // power cycle can come first.
        e->ignore();
        uikit::postMessage(this, uikit::kWmClose);
        return;
    }
    closed_ = true;
    e->accept();
}

}  // namespace fieldsetup

#include "main_frame.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenuBar>
#include <QResizeEvent>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <utility>

#include "bitmaps.h"
#include "communications_log_view.h"
#include "dac_calibration_view.h"
#include "empty_view.h"
#include "factory_actions.h"
#include "factory_params_view.h"
#include "firmware_download_view.h"
#include "language/string_ids.h"
#include "magnet_positions_view.h"
#include "output_setup_view.h"
#include "program_values.h"
#include "sensor_info_view.h"
#include "uikit/menu_bar_keys.h"
#include "uikit/string_resources.h"
#include "view_host.h"
#include "window_messages.h"

namespace fieldsetup {
namespace text = language::text;

namespace {

struct ViewEntry {
    int textId;
    const char* icon;
    const char* templateName;  // of the views that are still empty
};

// The order of the entries in the view list.
constexpr ViewEntry kViewTable[MainFrame::kViewCount] = {
    {text::kSensorInformation, "BMP_DORVA_INFO", nullptr},       // SensorInfoView
    {text::kOutput1Setup, "BMP_DORVA_WRENCH", nullptr},          // OutputSetupView, output 1
    {text::kOutput2Setup, "BMP_DORVA_WRENCH", nullptr},          // OutputSetupView, output 2
    {text::kMagnetPositions, "BMP_DORVA_INFO", nullptr},         // MagnetPositionsView
    {text::kCommunicationsLog, "BMP_DORVA_INFO", nullptr},       // CommunicationsLogView
    {text::kFactoryParameters, "BMP_DORVA_WRENCH", nullptr},     // FactoryParamsView
    {text::kDacCalibration, "BMP_DORVA_WRENCH", nullptr},        // DacCalibrationView
    {text::kDownloadFirmware, "BMP_DORVA_CONNECTION", nullptr},  // FirmwareDownloadView
};
constexpr int kSensorInfoIndex = 0;
constexpr int kMagnetPositionsIndex = 3;
constexpr int kCommunicationsLogIndex = 4;
constexpr int kFactoryParamsIndex = 5;
constexpr int kDacCalibrationIndex = 6;
constexpr int kOutput1SetupIndex = 1;
constexpr int kOutput2SetupIndex = 2;
constexpr int kFirmwareDownloadIndex = 7;

// The profile keeps the unit as 0 (millimetres) or 1 (inches); any other
// number reads as millimetres.
sensorlink::LengthUnit lengthUnitOfStored(int stored) {
    return stored == 1 ? sensorlink::LengthUnit::Inches : sensorlink::LengthUnit::Millimetres;
}
int storedOfLengthUnit(sensorlink::LengthUnit unit) { return unit == sensorlink::LengthUnit::Inches ? 1 : 0; }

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
    : device_(device),
      supervisor_(std::make_unique<ConnectionSupervisor>(static_cast<ConnectionSupervisor::Window&>(*this), this,
                                                         *device, router_, std::move(demoFilePath))),
      factory_(std::make_unique<FactoryActions>(*this, *device, *supervisor_, router_)) {
    currentPort = port;
    setWindowIcon(programIcon());
    lengthUnit = lengthUnitOfStored(appProfile().getProfileInt(kProfileSection, "LengthUnit", 0));
    supervisor_->setAutoReattempt(appProfile().getProfileInt(kProfileSection, "AutoEstablishComm", 1));
}

MainFrame::~MainFrame() {
    // The views ask through the router and the supervisor tells the window:
    // both go after the views.
    delete client_;
    client_ = nullptr;
    views_.fill(nullptr);
    hosts_.fill(nullptr);
    setBusy(false);
    appProfile().writeProfileInt(kProfileSection, "LengthUnit", storedOfLengthUnit(lengthUnit));
    appProfile().writeProfileInt(kProfileSection, "AutoEstablishComm", supervisor_->autoReattempt());
    factory_.reset();
    supervisor_.reset();
}

int MainFrame::create() {
    client_ = new ClientArea([this] { layoutClient(); });
    setCentralWidget(client_);

    viewList_ = new QListWidget(client_);
    viewList_->setProperty("controlId", kViewListId);
    viewList_->setSelectionMode(QAbstractItemView::SingleSelection);
    viewList_->setIconSize(QSize(16, 16));
    viewList_->setFrameShape(QFrame::Box);
    // A click switches the view, as does Return on the entry the arrow keys
    // moved to (the arrows alone only move, so that passing an entry reads
    // nothing from the sensor); while a sequence runs the switch waits.
    const auto switchTo = [this](QListWidgetItem* item) {
        const int index = viewList_->row(item);
        whenIdle([this, index] {
            if (index != -1 && index != currentView_) selectView(index);
        });
    };
    connect(viewList_, &QListWidget::itemClicked, this, switchTo);
    connect(viewList_, &QListWidget::itemActivated, this, switchTo);

    for (const ViewEntry& entry : kViewTable)
        new QListWidgetItem(QIcon(loadBitmap(entry.icon, maskColourOf(entry.icon))), QString(), viewList_);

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
    uikit::enableMenuBarKeys(menuBar());
    menuBar()->setCursor(Qt::ArrowCursor);
    translateEverything();
    layoutClient();
    // The button's large font is looked up now, before the window is shown,
    // rather than in its first paint, which holds the thread long enough.
    (void)refreshButton_->sizeHint();
    uikit::postMessage(this, uikit::kWmCommand, kCmdEstablishCommunications);
    // The views are built after the window shows, one per turn of the event
    // loop, so that none holds up the first paint; one asked for before is
    // built then.
    QTimer::singleShot(0, this, [this] { buildNextView(); });
    return 0;
}

void MainFrame::buildNextView() {
    const auto unbuilt = std::find(views_.begin(), views_.end(), nullptr);
    if (unbuilt == views_.end()) return;
    view(static_cast<int>(unbuilt - views_.begin()));
    QTimer::singleShot(0, this, [this] { buildNextView(); });
}

SensorView* MainFrame::view(int index) {
    if (index < 0 || index >= kViewCount) return nullptr;
    if (views_[index] == nullptr && client_ != nullptr) {
        SensorView* v = nullptr;
        if (index == kSensorInfoIndex)
            v = new SensorInfoView(this, device_);
        else if (index == kMagnetPositionsIndex)
            v = new MagnetPositionsView(this, device_);
        else if (index == kOutput1SetupIndex || index == kOutput2SetupIndex)
            v = new OutputSetupView(this, device_, index == kOutput1SetupIndex ? 1 : 2);
        else if (index == kCommunicationsLogIndex)
            v = new CommunicationsLogView(this, device_);
        else if (index == kFactoryParamsIndex)
            v = new FactoryParamsView(this, device_);
        else if (index == kDacCalibrationIndex)
            v = new DacCalibrationView(this, device_);
        else if (index == kFirmwareDownloadIndex)
            v = new FirmwareDownloadView(this, device_);
        else
            v = new EmptyView(this, device_, kViewTable[index].templateName);
        v->makeDialog(client_, nullptr);
        hosts_[index] = new ViewHost(v, client_);
        hosts_[index]->hide();
        v->translate();
        views_[index] = v;
    }
    return views_[index];
}

QWidget* MainFrame::viewHost(int index) const {
    return index >= 0 && index < kViewCount ? hosts_[index] : nullptr;
}

SensorView* MainFrame::builtView(int index) const {
    return index >= 0 && index < kViewCount ? views_[index] : nullptr;
}

void MainFrame::layoutClient() {
    if (client_ == nullptr || viewList_ == nullptr) return;
    // The client rectangle reaches down to the bottom of the status line.
    const int statusHeight = statusPanel_ != nullptr ? statusPanel_->height() : 0;
    const int clientWidth = client_->width();
    const int clientHeight = client_->height() + statusHeight;
    const int statusTop = client_->height();
    const int columnRight = static_cast<int>(0.2 * clientWidth);
    viewList_->setGeometry(0, 0, columnRight, statusTop);
    // The refresh button keeps the height its text needs where a tenth of
    // the client area is less (a small screen, a large scale factor).
    const int viewBottom = std::min(static_cast<int>(0.9 * clientHeight), statusTop - refreshButton_->sizeHint().height());
    viewRect_ = QRect(QPoint(columnRight, 0), QPoint(clientWidth - 1, viewBottom - 1));
    refreshButton_->setGeometry(columnRight, viewRect_.bottom() + 1, clientWidth - columnRight,
                                std::max(0, statusTop - viewRect_.bottom() - 1));
    if (QWidget* host = viewHost(currentView_)) host->setGeometry(viewRect_);
}

void MainFrame::selectView(int index) {
    if (SensorView* old = view(currentView_)) {
        old->setNewValues();
        releaseView(old);
        hosts_[currentView_]->hide();
    }
    if (SensorView* next = view(index)) {
        hosts_[index]->setGeometry(viewRect_);
        hosts_[index]->show();
        next->getCurrentValues();
        viewList_->setCurrentRow(index);
    }
    currentView_ = index;
}

void MainFrame::releaseView(SensorView* v) {
    if (!v->isRequestPending()) return;
    v->abandonRequest();
    // After any busy message the view posted before.
    uikit::postMessage(this, kBusyMessage, 0);
}

void MainFrame::leaveCurrentViewForDialog() {
    if (SensorView* current = view(currentView_)) {
        current->setNewValues();
        releaseView(current);
    }
}

void MainFrame::translateEverything() {
    const std::string name = uikit::loadString(text::kProgramName);
    uikit::setAppDisplayName(name);
    setWindowTitle(QString::fromStdString(name));
    for (int i = 0; i < kViewCount; ++i) viewList_->item(i)->setText(uikit::loadQString(kViewTable[i].textId));
    refreshButton_->setText(uikit::loadQString(text::kClickHereToRefresh));
    menu_->translate();
    for (SensorView* v : views_)
        if (v != nullptr) v->translate();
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

void MainFrame::setInputEnabled(bool on) {
    menuBar()->setEnabled(on);
    client_->setEnabled(on);
}

FirmwareDownloadView* MainFrame::firmwareView() const {
    return dynamic_cast<FirmwareDownloadView*>(builtView(kFirmwareDownloadIndex));
}

bool MainFrame::isDownloading() const {
    const FirmwareDownloadView* firmware = firmwareView();
    return firmware != nullptr && firmware->isDownloading();
}

std::vector<SensorView*> MainFrame::allViews() const {
    std::vector<SensorView*> all;
    std::copy_if(views_.begin(), views_.end(), std::back_inserter(all), [](SensorView* v) { return v != nullptr; });
    all.insert(all.end(), dialogViews_.begin(), dialogViews_.end());
    return all;
}

void MainFrame::addDialogView(SensorView* v) { dialogViews_.push_back(v); }

void MainFrame::removeDialogView(SensorView* v) {
    std::erase(dialogViews_, v);
    releaseView(v);
    supervisor_->forgetView(v);
}

// What the connection supervisor shows ------------------------------------------

void MainFrame::showStatus(const std::string& text) { statusPanel_->setText(text); }

void MainFrame::showLed(int state) { statusPanel_->setLed(state); }

void MainFrame::showPort(int port) { statusPanel_->setPort(port); }

void MainFrame::showPortActivity(PortActivity activity) { statusPanel_->setPortActivity(activity); }

void MainFrame::forgetViewValues() {
    bool sequenceCutShort = false;
    for (SensorView* v : allViews()) {
        sequenceCutShort = sequenceCutShort || v->isRequestPending();
        v->abandonRequest();
        v->clearValues();
    }
    // No view's sequence goes on to end its busy phase.
    if (sequenceCutShort) setBusy(false);
}

void MainFrame::showViewAfterEstablishing(SensorView* failing) {
    keptOutcomeDue_ = keptOutcome_.has_value();
    // A dialog open over the window shows the view the user works with.
    if (!dialogViews_.empty()) {
        dialogViews_.back()->getCurrentValues();
        return;
    }
    // A view that keeps its failure on screen stays, and says it again.
    if (SensorView* current = view(currentView_)) {
        if (const auto failure = current->takeKeptFailure()) {
            keptOutcome_.reset();
            statusPanel_->setText(*failure);
            statusPanel_->setLed(0);
            return;
        }
    }
    const auto found = failing != nullptr ? std::find(views_.begin(), views_.end(), failing) : views_.end();
    selectView(found != views_.end() ? static_cast<int>(found - views_.begin()) : kSensorInfoIndex);
}

void MainFrame::finishClose() {
    closeApproved_ = true;
    close();
}

// Messages ------------------------------------------------------------------

bool MainFrame::event(QEvent* e) {
    if (const auto* message = uikit::MessageEvent::from(e)) {
        const unsigned number = message->message;
        const uintptr_t wParam = message->wParam;
        const intptr_t lParam = message->lParam;
        // A Factory transfer holds the window's messages back until it has
        // ended; a close tells it at once, so that the transfer ends within
        // the line's time-outs and asks nothing more.
        if (number == uikit::kWmClose) factory_->closeComing();
        whenIdle([this, number, wParam, lParam] { dispatchMessage(number, wParam, lParam); });
        return true;
    }
    return QMainWindow::event(e);
}

void MainFrame::dispatchMessage(unsigned message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case kBusyMessage: setBusy(wParam != 0); break;
        case kStatusTextMessage:
            if (!statusTexts_.empty()) {
                // The view's read after establishing has ended: a kept outcome
                // takes the place of its text if it went well (the LED its
                // last result lit is green).
                if (std::exchange(keptOutcomeDue_, false)) {
                    const Outcome outcome = *std::exchange(keptOutcome_, std::nullopt);
                    if (statusPanel_->ledState() == 1) {
                        statusTexts_.front() = outcome.text;
                        statusPanel_->setLed(outcome.ok ? 1 : 0);
                    }
                }
                statusPanel_->setText(statusTexts_.front());
                statusTexts_.pop_front();
            }
            break;
        case kResultMessage:
            statusPanel_->setLed(lParam == 1 || lParam == kResultNone ? static_cast<int>(lParam) : 0);
            break;
        case kLostLinkMessage: supervisor_->onLostLink(static_cast<uint64_t>(wParam)); break;
        case uikit::kWmCommand: onCommand(static_cast<int>(wParam), lParam); break;
        case uikit::kWmClose: onCloseMessage(); break;
        default: break;
    }
}

void MainFrame::onCloseMessage() {
    if (FirmwareDownloadView* firmware = firmwareView(); firmware != nullptr && !firmware->letsWindowClose()) return;
    supervisor_->onCloseMessage();
}

void MainFrame::showOutcome(const std::string& text, bool ok, bool keepThroughEstablishing) {
    statusPanel_->setText(text);
    statusPanel_->setLed(ok ? 1 : 0);
    keptOutcomeDue_ = false;
    if (keepThroughEstablishing)
        keptOutcome_ = Outcome{text, ok};
    else
        keptOutcome_.reset();
}

void MainFrame::postStatusText(std::string text) {
    // The text travels beside the message, not in it: a view may be gone (a
    // dialog's view) or have a new text by the time the message is handled.
    statusTexts_.push_back(std::move(text));
    uikit::postMessage(this, kStatusTextMessage);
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

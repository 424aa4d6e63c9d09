// Pictures of the operator's station window for the documentation:
//   station-screenshot METHOD [--running PICTURE] [--done PICTURE] SERIAL...
// runs the method once for each serial number as the operator does (the
// number typed, then Start); --running: the window during the last run,
// once its second segment runs; --done: the window after the last run, its
// history read again.
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "event_waits.h"
#include "station_history_panel.h"
#include "station_segment_list.h"
#include "station_window.h"

namespace {

using screenshots::processUntil;
using screenshots::settle;

int usage() {
    std::cerr << "usage: station-screenshot METHOD [--running PICTURE] [--done PICTURE] SERIAL...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("tavrix-host");
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    QString running, done;
    std::vector<QString> serials;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if ((args[i] == "--running" || args[i] == "--done") && i + 1 < args.size()) {
            (args[i] == "--running" ? running : done) = QString::fromStdString(args[i + 1]);
            ++i;
        } else {
            serials.push_back(QString::fromStdString(args[i]));
        }
    }
    if (serials.empty()) return usage();

    auto opened = host::StationWindow::open({args[0], "", ""});
    if (auto* error = std::get_if<host::HostError>(&opened)) {
        std::cerr << error->message << "\n";
        return 1;
    }
    auto& window = std::get<std::unique_ptr<host::StationWindow>>(opened);
    window->show();
    settle();
    bool runningTaken = running.isEmpty();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (runningTaken || !window->isRunning() || window->segmentList()->stateOf(1) != "running") return;
        runningTaken = window->grab().save(running);
    });
    for (std::size_t n = 0; n < serials.size(); ++n) {
        window->serialEntry()->setText(serials[n]);
        if (n + 1 == serials.size()) watch.start(20);
        if (window->start()) window->waitForRunEnd();
    }
    watch.stop();
    processUntil([&] { return !window->historyPanel()->refreshing(); }, std::chrono::seconds(20));
    settle();
    const bool doneTaken = done.isEmpty() || window->grab().save(done);
    if (!runningTaken) std::cerr << "station-screenshot: the run never reached its second segment\n";
    return runningTaken && doneTaken ? 0 : 1;
}

#pragma once
// The application of a figure program that times each event it hands out
// from the event loop: the slowest one since the last reset is kept with
// its receiver and event type, so that a stall of the user-interface thread
// can be named by the handler that held it (a stall with no slow handler
// was spent outside the handlers: painting flushed to the window system,
// the event dispatcher, or the thread not being run at all).
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>

#include <cxxabi.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeinfo>

class TimedApplication : public QApplication {
public:
    TimedApplication(int& argc, char** argv) : QApplication(argc, argv) {
        // A handler that runs a loop of its own (a modal dialog) waits in it:
        // the events that loop hands out are timed as outermost ones, and the
        // handler itself is no stall.
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                         [this] { loopBase_ = std::max(loopBase_, depth_); });
    }

    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_ != loopBase_) {
            // The widgets painted within the outermost delivery, with the
            // area they painted.
            if (event->type() == QEvent::Paint && receiver->isWidgetType()) {
                const QRect r = static_cast<QPaintEvent*>(event)->rect();
                painted_ += " " + receiverName(receiver) + " " + std::to_string(r.width()) + "x" +
                            std::to_string(r.height()) + ";";
            }
            return QApplication::notify(receiver, event);
        }
        painted_.clear();
        // Only the outermost delivery is timed: whatever it sends on is part of it.
        const int type = event->type();
        const std::string name = receiverName(receiver);
        QElapsedTimer clock;
        clock.start();
        const qint64 cpuBefore = threadCpuNs();
        ++depth_;
        const bool handled = QApplication::notify(receiver, event);
        --depth_;
        const qint64 ns = clock.nsecsElapsed();
        if (loopBase_ > depth_) {
            loopBase_ = depth_;  // it ran a loop of its own
            return handled;
        }
        if (ns > slowestNs_) {
            slowestNs_ = ns;
            // What of it the thread spent computing: the rest it waited
            // (for the window system, or for a processor).
            const double cpuMs = static_cast<double>(threadCpuNs() - cpuBefore) / 1e6;
            char cpu[48];
            std::snprintf(cpu, sizeof cpu, "%.2f ms computing; ", cpuMs);
            slowest_ = cpu + name + ", event type " + std::to_string(type) +
                       (painted_.empty() ? "" : ", painting:" + painted_);
        }
        return handled;
    }

    void resetSlowest() {
        slowestNs_ = 0;
        slowest_.clear();
    }
    double slowestMs() const { return static_cast<double>(slowestNs_) / 1e6; }
    // "<receiver class> '<object name>', event type <n>", empty when none was timed.
    const std::string& slowest() const { return slowest_; }

private:
    static qint64 threadCpuNs() {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

    static std::string receiverName(QObject* receiver) {
        const char* mangled = typeid(*receiver).name();
        int status = 0;
        char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
        std::string name = status == 0 && demangled != nullptr ? demangled : mangled;
        std::free(demangled);
        if (!receiver->objectName().isEmpty()) name += " '" + receiver->objectName().toStdString() + "'";
        return name;
    }

    int depth_ = 0;
    int loopBase_ = 0;  // the depth at which the innermost running loop hands out events
    qint64 slowestNs_ = 0;
    std::string slowest_;
    std::string painted_;
};

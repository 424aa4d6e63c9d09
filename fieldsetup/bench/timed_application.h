#pragma once
// The application of a figure program that times each event it hands out
// from the event loop: the slowest one since the last reset is kept with
// its receiver and event type, so that a stall of the user-interface thread
// can be named by the handler that held it (a stall with no slow handler
// was spent outside the handlers: painting flushed to the window system,
// the event dispatcher, or the thread not being run at all).
#include <QApplication>
#include <QElapsedTimer>

#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <typeinfo>

class TimedApplication : public QApplication {
public:
    TimedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_ > 0) return QApplication::notify(receiver, event);
        // Only the outermost delivery is timed: whatever it sends on is part of it.
        const int type = event->type();
        const std::string name = receiverName(receiver);
        QElapsedTimer clock;
        clock.start();
        ++depth_;
        const bool handled = QApplication::notify(receiver, event);
        --depth_;
        const qint64 ns = clock.nsecsElapsed();
        if (ns > slowestNs_) {
            slowestNs_ = ns;
            slowest_ = name + ", event type " + std::to_string(type);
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
    qint64 slowestNs_ = 0;
    std::string slowest_;
};

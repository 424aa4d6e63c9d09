#pragma once
// Measures the longest gap between two turns of the user-interface thread's
// event loop: a heartbeat timer every 2 ms notes when it fires; a handler that
// holds the thread shows as a gap that long. The figure includes the 2 ms of
// the heartbeat itself.
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

class UiStallMeter {
public:
    UiStallMeter() {
        heartbeat_.setTimerType(Qt::PreciseTimer);
        heartbeat_.setInterval(2);
        QObject::connect(&heartbeat_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, sinceLast_.nsecsElapsed());
            sinceLast_.restart();
        });
        sinceLast_.start();
        heartbeat_.start();
    }
    void reset() {
        longest_ = 0;
        sinceLast_.restart();
    }
    double longestMs() const { return static_cast<double>(longest_) / 1e6; }

private:
    QTimer heartbeat_;
    QElapsedTimer sinceLast_;
    qint64 longest_ = 0;
};

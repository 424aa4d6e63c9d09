#pragma once
// What an asker shares with its firmware download while it runs. Each
// download request has a watch of its own, so a value left by an earlier
// download cannot be taken for this one's, and a cancel given before the
// worker has taken the request stays with the request instead of being
// cleared when the burner starts.
//
// Threads: the asker cancels and detaches from any thread; the device's
// worker sets firstFrameAccepted and tells the observer.
#include <atomic>
#include <mutex>
#include <string>

#include "sensorlink/transfer_progress.h"

namespace sensorlink {

class DownloadWatch {
public:
    DownloadWatch() = default;
    // `observer` is told of the download's progress and messages on the
    // worker thread, until detach().
    explicit DownloadWatch(FirmwareObserver observer) : observer_(std::move(observer)) {}
    DownloadWatch(const DownloadWatch&) = delete;
    DownloadWatch& operator=(const DownloadWatch&) = delete;

    // Set once the sensor's bootloader has accepted the image's first frame:
    // from then on the download has happened, whatever its end (the
    // sensor's old firmware is being replaced). It is never cleared.
    std::atomic<bool> firstFrameAccepted{false};

    // The download stops before its next frame; one not begun yet sends no
    // frame. Any thread, at any time.
    void cancel() { cancelWanted_ = true; }
    bool cancelWanted() const { return cancelWanted_.load(); }

    // No notification reaches the observer once this has returned (one
    // under way is waited for). Any thread but the worker.
    void detach();

    // The worker: hands a notification to the observer while attached.
    void tellProgress(const FirmwareProgress& progress);
    void tellMessage(const std::string& line);

private:
    std::atomic<bool> cancelWanted_{false};
    std::mutex mutex_;
    FirmwareObserver observer_;  // guarded by mutex_
};

}  // namespace sensorlink

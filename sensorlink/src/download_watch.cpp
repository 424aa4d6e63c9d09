/*
 * Passes firmware progress and message lines to an observer under one mutex, so detach cannot
 * clear the observer while a call into it runs.
 */
#include "sensorlink/download_watch.h"

namespace sensorlink {

void DownloadWatch::detach() {
    std::lock_guard lock(mutex_);
    observer_ = {};
}

void DownloadWatch::tellProgress(const FirmwareProgress& progress) {
    std::lock_guard lock(mutex_);
    if (observer_.progress) observer_.progress(progress);
}

void DownloadWatch::tellMessage(const std::string& line) {
    std::lock_guard lock(mutex_);
    if (observer_.message) observer_.message(line);
}

}  // namespace sensorlink

#pragma once
// The sensor's power switch, served on a Unix-domain stream socket so that a
// test station can cut and restore the simulated sensor's supply as it would
// a real one. Each line a client sends ("OFF" or "ON", any letter case, ended
// by LF or CR LF) switches the supply through the model's RTS input and is
// answered "OK\n"; any other line is answered "ERROR unknown command\n".
// Clients may come one after another or at the same time; one that leaves in
// the middle of a line leaves nothing behind. Serving runs on a thread of its
// own.
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "simulator/sensor_model.h"

namespace simulator {

enum class PowerCommand { Off, On, Unknown };

// One received line without its LF; a CR before the LF is ignored.
PowerCommand parsePowerCommand(std::string_view line);

// Carries out one received line on the model and returns the answer to send.
std::string answerPowerLine(SensorModel& model, std::string_view line);

class PowerControlServer {
public:
    explicit PowerControlServer(std::shared_ptr<SensorModel> model);
    ~PowerControlServer();  // stop()
    PowerControlServer(const PowerControlServer&) = delete;
    PowerControlServer& operator=(const PowerControlServer&) = delete;

    // start and stop are called from one thread.
    // Listens at `path` and starts serving. A socket file left there by a
    // server that is gone is replaced; a live server's socket or any other
    // kind of file is not touched. Returns an empty text or what went wrong.
    std::string start(const std::string& path);
    // Ends serving and removes the socket file (if it is still ours).
    void stop();

private:
    void serve(int listeningFd, int stopFd);

    const std::shared_ptr<SensorModel> model_;
    std::thread thread_;
    // Owned here and closed only after the serving thread has ended, so that
    // neither descriptor can be reused under it.
    int listeningFd_ = -1;
    int stopFd_ = -1;              // eventfd that ends serving
    std::string path_;             // the socket file to remove; set by start, cleared by stop
    unsigned long long inode_ = 0; // the socket file's inode, to remove only our own
    unsigned long long device_ = 0;
};

}  // namespace simulator

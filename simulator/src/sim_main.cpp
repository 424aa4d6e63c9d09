// tavrix-sensor-sim: a simulated sensor on a pseudo-terminal.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "image_out_file.h"
#include "ready_signal.h"
#include "platform/whole_file.h"
#include "simulator/power_control_server.h"
#include "simulator/pty_sensor_server.h"
#include "simulator/replacing_symlink.h"
#include "simulator/sensor_model.h"
#include "simulator/sim_options.h"
#include "simulator/stored_fields.h"

namespace {

// Exit codes: 1 for failures while running, 2 for bad options and refused starts.
constexpr const char* kProgram = "tavrix-sensor-sim";
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// The signal handler reads the server through this pointer. It is null before start and is set
// back to null before the server is stopped or destroyed, so a late signal finds nothing to call.
std::atomic<simulator::PtySensorServer*> gServer{nullptr};

// The handler only asks the server to stop; main then returns from server.wait() and cleans up.
extern "C" void onStopSignal(int) {
    if (auto* server = gServer.load()) server->requestStop();
}

// SIGINT, SIGTERM and SIGHUP all request a stop. SIGPIPE is ignored so that writing to a closed
// peer returns an error instead of ending the process.
void installSignalHandlers() {
    struct sigaction stop {};
    stop.sa_handler = onStopSignal;
    sigemptyset(&stop.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &stop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

int usageError(const std::string& message) {
    std::cerr << kProgram << ": " << message << "\nTry '" << kProgram << " --help'.\n";
    return kExitUsage;
}

// Loads the --fields file into the model; returns an error text or nothing.
std::string loadFields(simulator::SensorModel& model, const std::string& path) {
    // A nonzero code from readWholeFile becomes the message text, with the size limit passed along
    // for it.
    std::string text;
    if (const int error = platform::readWholeFile(path, simulator::kMaxStoredFieldsFileBytes, text))
        return "--fields: cannot read '" + path + "': " +
               platform::wholeFileErrorText(error, simulator::kMaxStoredFieldsFileBytes);
    // A file with no line that parses is rejected as well, because loadStoredFields then reports 0
    // fields.
    if (model.loadStoredFields(text) == 0) return "--fields: '" + path + "' holds no \"%02X:%08X\" field lines";
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    const auto parsed = simulator::parseSimOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) return usageError(parsed.error);
    const simulator::SimOptions& options = parsed.options;
    if (options.help) {
        std::cout << simulator::simUsage();
        return 0;
    }
    if (options.version) {
        std::cout << kProgram << " " << TAVRIX_VERSION << "\n";
        return 0;
    }

    auto model = std::make_shared<simulator::SensorModel>();
    model->setRecordFrames(false);
    // A pseudo-terminal carries no RTS, so no power cycle can start the bootloader.
    model->setBootloaderWithoutPowerCycle(true);
    // Nor can a power cycle end it: it ends after a quiet period instead.
    model->setBootloaderQuietLimit(std::chrono::milliseconds(options.bootloaderQuietMs));
    if (!options.fieldsFile.empty())
        if (const auto error = loadFields(*model, options.fieldsFile); !error.empty()) return usageError(error);
    if (options.magnet1Um) model->setMagnetPosition(1, *options.magnet1Um);
    if (options.magnet2Um) model->setMagnetPosition(2, *options.magnet2Um);
    model->setFaults(options.faults);

    // The image file is opened at start, so an unwritable path is refused before anything is
    // served rather than only at exit.
    simulator::ImageOutFile imageOut;
    if (!options.imageOutPath.empty())
        if (const auto error = imageOut.open(options.imageOutPath); !error.empty())
            return usageError("--image-out: cannot write '" + options.imageOutPath + "': " + error);

    // The descriptor is checked before the terminal opens, so a bad --ready-fd is a usage error
    // that leaves nothing to undo.
    if (options.readyFd)
        if (const auto error = simulator::checkReadyDescriptor(*options.readyFd); !error.empty())
            return usageError("--ready-fd " + std::to_string(*options.readyFd) + ": " + error);

    simulator::PtyServerOptions serverOptions;
    serverOptions.lineTiming = options.lineTiming;
    serverOptions.goneAfterRequests = options.goneAfterRequests;
    if (options.verbose)
        serverOptions.log = [](const std::string& line) { std::cerr << kProgram << ": " << line << std::endl; };

    simulator::PtySensorServer server(model, serverOptions);
    // start returns an errno value, and 0 means success.
    if (const int e = server.start(); e != 0) {
        std::cerr << kProgram << ": cannot open a pseudo-terminal: " << std::strerror(e) << "\n";
        return kExitFailure;
    }
    // The pointer is stored before the handlers are installed, so the first signal already finds
    // the server.
    gServer.store(&server);
    installSignalHandlers();
    // Used for every refused start after the server is running: it clears the signal pointer
    // before stopping the server and exits with the usage code.
    const auto refuseStart = [&server](const std::string& message) {
        gServer.store(nullptr);
        server.stop();
        std::cerr << kProgram << ": " << message << "\n";
        return kExitUsage;
    };

    // What other processes can see comes in this order: the link's name is
    // claimed, then the control socket taken (both refuse while another live
    // simulator holds them), and only then the link replaced, so that a
    // refused start leaves a running simulator's link and socket as they are.
    simulator::ReplacingSymlink link;
    if (!options.linkPath.empty())
        if (const auto error = link.claim(options.linkPath); !error.empty()) return refuseStart("--link: " + error);
    simulator::PowerControlServer powerControl(model);
    if (!options.controlPath.empty())
        if (const auto error = powerControl.start(options.controlPath); !error.empty())
            return refuseStart("--control: " + error);
    if (!options.linkPath.empty()) {
        // The control socket is already listening at this point, so it is stopped before refusing,
        // to leave nothing behind.
        if (const auto error = link.create(server.slavePath()); !error.empty()) {
            powerControl.stop();
            return refuseStart("--link: " + error);
        }
    }
    // The first line of output is the terminal's path, for whoever started us.
    std::cout << server.slavePath() << std::endl;
    // A failed ready signal is only reported; the sensor is still served.
    if (options.readyFd)
        if (const auto error = simulator::signalReady(*options.readyFd, server.slavePath()); !error.empty())
            std::cerr << kProgram << ": --ready-fd " << *options.readyFd << ": " << error << "\n";
    if (!options.quiet)
        std::cerr << kProgram << ": serving a simulated sensor on " << server.slavePath()
                  << (options.linkPath.empty() ? "" : " (" + options.linkPath + ")")
                  << (options.controlPath.empty() ? "" : ", power control on " + options.controlPath)
                  << "; stop with Ctrl-C\n";

    // Blocks until a signal, a closed line or a terminal error ends the server.
    server.wait();
    // Cleared before the local objects go out of scope, so a signal during shutdown cannot reach a
    // destroyed server.
    gServer.store(nullptr);
    powerControl.stop();
    link.remove();
    // The image is written only after serving ends, so it holds every frame acknowledged. A write
    // failure exits with 1 even though serving went well.
    if (!options.imageOutPath.empty()) {
        if (const auto error = imageOut.write(model->receivedImage()); !error.empty()) {
            std::cerr << kProgram << ": --image-out: cannot write '" << options.imageOutPath << "': " << error << "\n";
            return kExitFailure;
        }
    }
    // A terminal error is reported in place of the closed-line message and turns the exit code
    // into 1.
    if (server.error() != 0) {
        std::cerr << kProgram << ": the pseudo-terminal failed: " << std::strerror(server.error()) << "\n";
        return kExitFailure;
    }
    if (server.lineGone() && !options.quiet)
        std::cerr << kProgram << ": line closed after " << options.goneAfterRequests << " requests\n";
    return 0;
}

/*
 * Starts test programs with posix_spawn, their output sent into close-on-exec pipes and their
 * environment inherited without TAVRIX_PORT. runProgram drains both pipes under one deadline,
 * shows each growth of standard error to the watcher, kills the program at the limit and then
 * reaps it. BackgroundProgram keeps its program running, hands out its output line by line and
 * stops it in its destructor.
 */
#include "platform/testing/child_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Never negative, because poll with a negative timeout would wait without end.
    return left > 0 ? static_cast<int>(left) : 0;
}

std::vector<std::string> environmentWith(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        // Names that the extra map sets are dropped here and added below, so each appears once,
        // with the extra value.
        if (name != "TAVRIX_PORT" && !extra.count(name)) env.push_back(entry);
    }
    for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (auto& s : strings) p.push_back(s.data());
    // The null end that argv and envp need; the pointers stay valid only while `strings` is
    // unchanged.
    p.push_back(nullptr);
    return p;
}

struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
        read = fds[0];
        write = fds[1];
    }
};

// The controlling side of a pseudo-terminal and its terminal's path; closed
// when it goes.
struct Terminal {
    int master = -1;
    std::string path;
    Terminal() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // ptsname is asked only after grantpt and unlockpt succeed; a failure at any step throws.
        const char* name = master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0 ? ::ptsname(master) : nullptr;
        if (name == nullptr) throw std::runtime_error(std::string("pseudo-terminal: ") + std::strerror(errno));
        path = name;
    }
    ~Terminal() { ::close(master); }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
};

// Starts the program with stdin from `inputPath` and the given output pipes.
pid_t spawn(const std::string& path, const std::vector<std::string>& args, std::vector<std::string> env, int outFd,
            int errFd, const std::string& inputPath = "/dev/null") {
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), args.begin(), args.end());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // O_NOCTTY keeps a pseudo-terminal used as input from becoming the child's controlling
    // terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, inputPath.c_str(), O_RDWR | O_NOCTTY, 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    pid_t pid = -1;
    // The temporary pointer vectors live to the end of this full expression, so they stay valid
    // through posix_spawn.
    const int error = posix_spawn(&pid, path.c_str(), &actions, nullptr, pointers(argv).data(), pointers(env).data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error("cannot start " + path + ": " + std::strerror(error));
    return pid;
}

int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

RunResult runProgram(const std::string& path, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& extraEnvironment, int timeLimitMs,
                     const ErrorWatcher& watcher, const std::optional<std::string>& terminalInput) {
    Pipe out, err;
    // Open until the program has ended: its input would end with it.
    std::optional<Terminal> terminal;
    if (terminalInput) terminal.emplace();
    const pid_t pid = spawn(path, args, environmentWith(extraEnvironment), out.write, err.write,
                            terminal ? terminal->path : std::string("/dev/null"));
    // The typed text goes in one write; a short write fails the run just as an error does.
    if (terminal && !terminalInput->empty() &&
        ::write(terminal->master, terminalInput->data(), terminalInput->size()) !=
            static_cast<ssize_t>(terminalInput->size()))
        throw std::runtime_error(std::string("typing on the pseudo-terminal: ") + std::strerror(errno));
    ::close(out.write);
    ::close(err.write);

    RunResult result;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeLimitMs);
    pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    // Pipes not yet at end of file or closed; the loop runs while any remain.
    int open = 2;
    bool killed = false;
    while (open > 0) {
        const int ready = ::poll(fds, 2, remainingMs(deadline));
        if (ready == 0) {
            // A second timeout after the kill stops waiting, so a descendant still holding a pipe
            // cannot hang the test beyond five more seconds.
            if (killed) break;
            ::kill(pid, SIGKILL);  // the streams close when it is gone
            killed = true;
            deadline = Clock::now() + std::chrono::seconds(5);
            continue;
        }
        // EINTR retries; any other poll error ends reading with what was captured so far.
        if (ready < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
                // The watcher gets all error output so far, once per read that added some.
                if (i == 1 && watcher) {
                    const int sig = watcher(result.err);
                    // Both reading ends close before SIGHUP so that the program's later writes
                    // fail; open = 0 ends the outer loop and break ends the inner one.
                    if (sig == kHangUp) {
                        for (auto& f : fds) {
                            if (f.fd >= 0) ::close(f.fd);
                            f.fd = -1;
                        }
                        open = 0;
                        ::kill(pid, SIGHUP);
                        break;
                    }
                    if (sig != 0) ::kill(pid, sig);
                }
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // End of file or a read error other than EINTR retires the pipe; poll ignores fd
                // -1.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    // Bounded as the reading was: a program that hung up no longer ends its
    // streams, and one that does not end is killed.
    if (const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); ended >= 0) {
        // The process descriptor turns readable when the program ends; one still running at the
        // deadline is killed, so waitpid below does not wait on a hung program.
        pollfd fd{ended, POLLIN, 0};
        if (!killed && ::poll(&fd, 1, remainingMs(deadline)) == 0) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
        ::close(ended);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Killed here gives -1 even if the program exited before the signal arrived.
    result.exitCode = killed ? -1 : exitCodeOf(status);
    return result;
}

BackgroundProgram::BackgroundProgram(const std::string& path, const std::vector<std::string>& args) {
    Pipe out;
    // Standard error goes to the test's own; only standard output is captured.
    pid_ = spawn(path, args, environmentWith({}), out.write, STDERR_FILENO);
    ::close(out.write);
    outFd_ = out.read;
}

BackgroundProgram::~BackgroundProgram() {
    if (outFd_ >= 0) ::close(outFd_);
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // Checks every 10 ms for about a second after SIGTERM, then kills and reaps.
    for (int waited = 0; waited < 1000; waited += 10) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        ::usleep(10000);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

std::string BackgroundProgram::readLine(int timeLimitMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeLimitMs);
    for (;;) {
        // Buffered lines are served before reading again, so one read carrying several lines feeds
        // several calls.
        if (const auto end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        pollfd fd{outFd_, POLLIN, 0};
        if (::poll(&fd, 1, remainingMs(deadline)) <= 0) return {};
        char buffer[256];
        const ssize_t n = ::read(outFd_, buffer, sizeof buffer);
        // End of file or a read error also gives an empty line; a last line with no line end stays
        // in pending_.
        if (n <= 0) return {};
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace e2e

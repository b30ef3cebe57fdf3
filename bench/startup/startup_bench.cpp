// Start-up time and peak memory of the regulation program against a bare Qt
// window program: startup_bench [RUNS]
//
// Each run forks and execs one probe on the offscreen platform. Start-up is
// the time from just before the fork to the window's first Paint event, which
// the probe reports through a pipe; peak memory is the child's ru_maxrss.
// The probes alternate, and which goes first alternates too, so that a drift
// of the machine hits both alike. One unmeasured run of each comes first, to
// bring their files into the page cache.
//
// Prints ROW lines (metric, median, min, max, unit, target) on stdout and
// every run on stderr. Linux only.
#include <fcntl.h>
#include <poll.h>
#include <signal.h> // NOLINT(modernize-deprecated-headers): kill() is POSIX, not in <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int DefaultRuns = 11;
constexpr int LeastRuns = 5;
constexpr int PaintTimeoutMs = 60'000;

struct Probe {
    const char* name;
    std::string path;
    std::vector<double> startupMs;
    std::vector<double> peakMiB;
};

struct Run {
    double startupMs;
    double peakMiB;
};

std::string directoryOfThisProgram() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        throw std::runtime_error("cannot read /proc/self/exe");
    path[length] = '\0';
    std::string directory(path);
    return directory.substr(0, directory.rfind('/'));
}

long long nanoseconds(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// The probe's report: everything it writes before it closes the pipe.
std::string readUntilClosed(int fd, pid_t child) {
    std::string text;
    const auto deadline = Clock::now() + std::chrono::milliseconds(PaintTimeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd watched{fd, POLLIN, 0};
        // At most PaintTimeoutMs, so it fits poll's int.
        const int ready =
            poll(&watched, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            kill(child, SIGKILL);
            throw std::runtime_error("no first paint within " + std::to_string(PaintTimeoutMs) +
                                     " ms");
        }
        char buffer[64];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

Run runOnce(const std::string& path) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    const std::string fdText = std::to_string(pipeFds[1]);
    setenv("REGULATION_FIRST_PAINT_FD", fdText.c_str(), 1);
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull < 0)
        throw std::runtime_error(std::string("/dev/null: ") + std::strerror(errno));
    // execv takes its arguments as char*. Copied here, so that the child
    // allocates nothing between fork and exec.
    std::string program = path;

    const Clock::time_point forked = Clock::now();
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (child == 0) {
        // Only the write end survives the exec. The probe's own chatter
        // (Qt's warnings) must not mix with the ROW lines.
        fcntl(pipeFds[1], F_SETFD, 0);
        dup2(devNull, STDOUT_FILENO);
        if (!std::getenv("STARTUP_BENCH_VERBOSE"))
            dup2(devNull, STDERR_FILENO);
        char* const argv[] = {program.data(), nullptr};
        execv(program.c_str(), argv);
        _exit(127);
    }
    close(pipeFds[1]);
    close(devNull);

    std::string report;
    try {
        report = readUntilClosed(pipeFds[0], child);
    } catch (...) {
        close(pipeFds[0]);
        waitpid(child, nullptr, 0);
        throw;
    }
    close(pipeFds[0]);

    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        throw std::runtime_error(std::string("wait4: ") + std::strerror(errno));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(path + " failed (status " + std::to_string(status) + ")");
    char* end = nullptr;
    const long long painted = std::strtoll(report.c_str(), &end, 10);
    if (report.empty() || end == report.c_str())
        throw std::runtime_error(path + " reported no first paint");

    // glibc declares the rusage fields inside unions with their syscall words.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-union-access)
    const long peakKiB = usage.ru_maxrss;
    // ns to ms and KiB to MiB; both far below 2^53, so exact as doubles.
    return {static_cast<double>(painted - nanoseconds(forked)) / 1e6,
            static_cast<double>(peakKiB) / 1024.0};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

void row(const std::string& metric, const std::vector<double>& values, const char* unit) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    std::printf("ROW\t%s\t%.2f\t%.2f\t%.2f\t%s\t-\n", metric.c_str(), median(values), *low, *high,
                unit);
}

void ratioRow(const char* metric, double ratio, const char* target) {
    std::printf("ROW\t%s\t%.3f\t-\t-\tx\t%s\n", metric, ratio, target);
}

} // namespace

int main(int argc, char* argv[]) {
    const int runs = argc == 2 ? std::atoi(argv[1]) : DefaultRuns;
    if (argc > 2 || runs < LeastRuns) {
        std::fprintf(stderr, "usage: %s [RUNS]   (RUNS >= %d, default %d)\n", argv[0], LeastRuns,
                     DefaultRuns);
        return 2;
    }
    try {
        const std::string directory = directoryOfThisProgram();
        Probe regulation{"regulation", directory + "/startup_probe", {}, {}};
        Probe bare{"bare Qt window", directory + "/bare_probe", {}, {}};
        Probe label{"bare Qt window with a label", directory + "/bare_label_probe", {}, {}};
        Probe* probes[] = {&regulation, &bare, &label};
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

        for (const Probe* probe : probes)
            runOnce(probe->path);
        for (int i = 0; i < runs; ++i) {
            // Each run starts with another probe, so that a drift of the
            // machine spreads over all of them.
            for (int k = 0; k < 3; ++k) {
                Probe* probe = probes[(i + k) % 3];
                const Run run = runOnce(probe->path);
                probe->startupMs.push_back(run.startupMs);
                probe->peakMiB.push_back(run.peakMiB);
                std::fprintf(stderr, "startup_bench: run %2d %-27s %8.2f ms %7.2f MiB\n", i + 1,
                             probe->name, run.startupMs, run.peakMiB);
            }
        }

        for (const Probe* probe : probes)
            row(std::string("start-up to first paint, ") + probe->name, probe->startupMs, "ms");
        ratioRow("start-up ratio regulation/bare (medians)",
                 median(regulation.startupMs) / median(bare.startupMs), "<= 1.15");
        ratioRow("start-up ratio regulation/bare with a label (medians)",
                 median(regulation.startupMs) / median(label.startupMs), "-");
        for (const Probe* probe : probes)
            row(std::string("peak RSS, ") + probe->name, probe->peakMiB, "MiB");
        ratioRow("peak RSS ratio regulation/bare (medians)",
                 median(regulation.peakMiB) / median(bare.peakMiB), "<= 1.15");
        ratioRow("peak RSS ratio regulation/bare with a label (medians)",
                 median(regulation.peakMiB) / median(label.peakMiB), "-");
        std::fflush(stdout);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "startup_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}

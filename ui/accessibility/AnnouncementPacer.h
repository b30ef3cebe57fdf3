// When a spoken message about a changing state may be told: at most one every
// Gap, so that a screen reader finishes each before the next. A change that
// comes sooner waits for the gap to end; then only the latest state is told,
// and not even that when it is the one told last, so that a state that came
// and went meanwhile is never heard. Plain C++: the caller gives the time,
// which lets a test run a clock of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class AnnouncementPacer {
public:
    // ms between two messages at least: the longest message the window
    // tells, "CLOSE: valve driven fully closed", takes 4.4 s to say at 80
    // words a minute, eSpeak NG's slowest rate (4.2 s for "Valve stopped at
    // 77 %", the longest of its stops). A screen reader that queues every
    // message, as Windows readers do with a polite announcement, has each
    // one said before the next comes, even at that rate: no queue of stale
    // messages builds up behind it.
    static constexpr std::int64_t Gap = 4500;

    // The state at the start, which goes untold: the user sees it or asks
    // for it.
    explicit AnnouncementPacer(std::string quiet);

    // The state's message from the time now (ms on a monotonic clock): what
    // to tell at once, if anything.
    std::optional<std::string> change(const std::string& message, std::int64_t now);
    // At or after dueAt(): the latest message, if it still differs from the
    // one told last.
    std::optional<std::string> due(std::int64_t now);
    // When a waiting message may be told; none while nothing waits.
    std::optional<std::int64_t> dueAt() const;

private:
    std::optional<std::string> tell(const std::string& message, std::int64_t now);

    std::string told_;                   // the latest state the user heard of, or the quiet one
    std::optional<std::int64_t> toldAt_; // none: nothing told yet, no gap to wait for
    std::optional<std::string> waiting_; // the latest state, held back until the gap is over
};

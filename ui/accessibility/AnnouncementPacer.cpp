/*
 * Paces messages against one shared gap: change() tells a message at once or parks it in waiting_,
 * and due() releases it once dueAt() is reached.
 */
#include "ui/accessibility/AnnouncementPacer.h"

#include <utility>

AnnouncementPacer::AnnouncementPacer(std::string quiet) : told_(std::move(quiet)) {}

std::optional<std::string> AnnouncementPacer::change(const std::string& message, std::int64_t now) {
    if (message == told_) {
        // Back where the user last heard it: whatever came between is void.
        waiting_.reset();
        return std::nullopt;
    }
    // With a message told at 1000, a different one at 3000 waits until 5500, replacing any already
    // waiting.
    if (toldAt_ && now - *toldAt_ < Gap) {
        waiting_ = message;
        return std::nullopt;
    }
    return tell(message, now);
}

std::optional<std::string> AnnouncementPacer::due(std::int64_t now) {
    const auto at = dueAt(); // set exactly while a message waits
    if (!waiting_ || !at || now < *at)
        return std::nullopt;
    // A copy is needed, as tell() clears waiting_ before it reads its argument.
    const std::string message = *waiting_;
    return tell(message, now);
}

std::optional<std::int64_t> AnnouncementPacer::dueAt() const {
    if (!waiting_)
        return std::nullopt;
    return toldAt_ ? *toldAt_ + Gap : 0;
}

std::optional<std::string> AnnouncementPacer::tell(const std::string& message, std::int64_t now) {
    waiting_.reset();
    told_ = message;
    toldAt_ = now;
    return message;
}

#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "about/identity.hpp"

namespace razorezi {

// The share's address as visitors are shown it: the page's placeholders,
// the QR code and the metadata record.
struct SiteAddress {
    std::string lan_url;  // "http://192.168.1.20:8080"
    std::string ws_url;   // the live link's address
    MetaRecord meta;      // the metadata record, as /api/meta gives it
};

// The address shown now. The person running the share may choose another
// of the computer's addresses while it runs; requests on every loop read it.
class ShownAddress {
public:
    explicit ShownAddress(SiteAddress first) : current_(std::make_shared<const SiteAddress>(std::move(first))) {}

    std::shared_ptr<const SiteAddress> now() const {
        std::lock_guard lock(mutex_);
        return current_;
    }
    void change(SiteAddress next) {
        auto replacement = std::make_shared<const SiteAddress>(std::move(next));
        std::lock_guard lock(mutex_);
        current_ = std::move(replacement);
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const SiteAddress> current_;
};

}  // namespace razorezi

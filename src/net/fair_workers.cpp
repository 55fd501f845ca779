/*
 * Shares a fixed set of threads among clients by rotation. post() puts a job in its client's line,
 * take() hands a free thread the next job allowed, and finished() lowers the client's running
 * count so that another may start. One mutex guards the lines, the rotation and the counts, while
 * jobs themselves run outside it. A client stands in the rotation once for as long as its line
 * holds jobs.
 */
#include "net/fair_workers.hpp"

#include <algorithm>

#include "platform/thread_priority.hpp"

namespace razorezi {

// Four threads give a client 2 at once; three, two or one give it 1.
FairWorkers::FairWorkers(std::size_t threads, std::size_t waiting_per_client, Priority priority)
    : per_client_(threads > 2 ? threads / 2 : 1), waiting_per_client_(waiting_per_client) {
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this, priority] { run(priority); });
}

FairWorkers::~FairWorkers() { stop(); }

bool FairWorkers::post(const std::string& client, Job job) {
    {
        const std::lock_guard lock(mutex_);
        if (stopping_) return false;
        auto& line = lines_[client];
        if (line.size() >= waiting_per_client_) return false;
        // Only an empty line adds the client here; otherwise it is already in the rotation, and a
        // second entry would give it extra turns.
        if (line.empty()) rotation_.push_back(client);
        line.push_back(std::move(job));
        ++waiting_;
    }
    ready_.notify_one();
    return true;
}

void FairWorkers::stop() {
    // Destroying a job destroys what it captured, which may run code of its own and should not do
    // so under the mutex.
    std::map<std::string, std::deque<Job>> dropped;  // destroyed outside the lock
    {
        const std::lock_guard lock(mutex_);
        if (stopping_ && threads_.empty()) return;
        stopping_ = true;
        dropped.swap(lines_);
        rotation_.clear();
        waiting_ = 0;
    }
    ready_.notify_all();
    for (auto& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
    threads_.clear();
}

std::size_t FairWorkers::waiting() const {
    const std::lock_guard lock(mutex_);
    return waiting_;
}

// The oldest job of the next client in rotation that may run one more; the
// client goes to the back of the rotation while it has more. False once
// stopping.
bool FairWorkers::take(Job& job, std::string& client) {
    std::unique_lock lock(mutex_);
    auto next = rotation_.end();
    ready_.wait(lock, [&] {
        // Clients at their cap are passed over but keep their place. The iterator stays valid
        // after the wait, because the mutex is held from this search until the erase.
        next = std::find_if(rotation_.begin(), rotation_.end(),
                            [&](const std::string& waiting) {
                                const auto running = running_.find(waiting);
                                return running == running_.end() || running->second < per_client_;
                            });
        return stopping_ || next != rotation_.end();
    });
    if (stopping_) return false;
    client = std::move(*next);
    rotation_.erase(next);
    auto line = lines_.find(client);
    job = std::move(line->second.front());
    line->second.pop_front();
    --waiting_;
    ++running_[client];
    if (line->second.empty()) {
        lines_.erase(line);
    } else {
        rotation_.push_back(client);
    }
    return true;
}

void FairWorkers::finished(const std::string& client) {
    {
        const std::lock_guard lock(mutex_);
        const auto count = running_.find(client);
        if (--count->second == 0) running_.erase(count);
    }
    ready_.notify_all();  // the client may run another now
}

void FairWorkers::run(Priority priority) {
    if (priority == Priority::background) platform::run_this_thread_in_background();
    Job job;
    std::string client;
    while (take(job, client)) {
        job();
        // Frees the job's captures now; otherwise they would live on while this thread waits in
        // take() for its next job.
        job = nullptr;
        finished(client);
    }
}

}  // namespace razorezi

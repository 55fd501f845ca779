#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace razorezi {

// Threads that run the jobs of many clients in turns. Each client's jobs
// wait in a line of their own, and a free thread takes the next job of the
// next client in rotation; one client runs at most half the threads at once
// (one when there are two or fewer). A client that asks for a thousand
// pictures at once thus never holds every thread: another client's job
// starts as soon as it comes, or after one job when there is one thread.
class FairWorkers {
public:
    using Job = std::function<void()>;

    // Interactive threads run what people wait on; background ones yield the
    // cores to them (ZIP building, picture decoding).
    enum class Priority { interactive, background };

    // `waiting_per_client`: jobs one client may have waiting; past it, post refuses.
    FairWorkers(std::size_t threads, std::size_t waiting_per_client, Priority priority = Priority::interactive);
    FairWorkers(const FairWorkers&) = delete;
    FairWorkers& operator=(const FairWorkers&) = delete;
    ~FairWorkers();

    // Queues `job` in `client`'s line; false (and the job dropped) when the
    // line is full, or after stop().
    bool post(const std::string& client, Job job);
    // Drops the jobs still waiting, lets the running ones finish and joins
    // the threads. Idempotent.
    void stop();

    // Jobs waiting, over every line.
    std::size_t waiting() const;

private:
    void run(Priority priority);
    bool take(Job& job, std::string& client);
    void finished(const std::string& client);

    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::map<std::string, std::deque<Job>> lines_;
    std::deque<std::string> rotation_;  // clients with jobs waiting, next first
    std::map<std::string, std::size_t> running_;
    std::size_t per_client_ = 1;         // jobs one client may run at once
    std::size_t waiting_per_client_;
    std::size_t waiting_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace razorezi

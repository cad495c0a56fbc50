#pragma once

#include <QString>

#include <chrono>
#include <map>
#include <optional>
#include <utility>

namespace korvane {

// The clock the pauses and deadlines of work on devices are measured by.
using SteadyClock = std::chrono::steady_clock;

// What a runner of work on many devices at once (VerifiedWriter,
// RebootFollower) keeps of each job: the device and the work, under an id of
// its own that the runner's finished() signal gives back. Iterates in the
// order the jobs were added.
template <class Work>
class DeviceJobs {
public:
    struct Job {
        QString device;
        Work work;
    };

    // Keeps the job; gives its id, never given before.
    quint64 add(const QString& device, Work work)
    {
        const quint64 id = nextId_++;
        jobs_.emplace(id, Job{device, std::move(work)});
        return id;
    }

    // The job under way with this id; nullptr once it has finished.
    Job* find(quint64 id)
    {
        const auto found = jobs_.find(id);
        return found == jobs_.end() ? nullptr : &found->second;
    }

    const Job* find(quint64 id) const
    {
        const auto found = jobs_.find(id);
        return found == jobs_.end() ? nullptr : &found->second;
    }

    bool contains(quint64 id) const { return jobs_.contains(id); }

    // Ends the job and gives it back; nothing when it has ended already.
    std::optional<Job> take(quint64 id)
    {
        auto found = jobs_.find(id);
        if (found == jobs_.end())
            return std::nullopt;
        std::optional<Job> job(std::move(found->second));
        jobs_.erase(found);
        return job;
    }

    bool empty() const { return jobs_.empty(); }
    qsizetype size() const { return static_cast<qsizetype>(jobs_.size()); }

    // Pairs of id and job.
    auto begin() { return jobs_.begin(); }
    auto end() { return jobs_.end(); }

private:
    quint64 nextId_ = 1;
    std::map<quint64, Job> jobs_;
};

} // namespace korvane

#include "speech/jobs.h"

#include <algorithm>

void JobQueue::SetPhrases(const std::vector<std::wstring>& phrases)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (stop_ || (askedAny_ && phrases == asked_))
            return;
        asked_ = phrases;
        askedAny_ = true;
        auto pending = std::find_if(jobs_.begin(), jobs_.end(),
                                    [](const Job& job) { return job.kind == Job::Phrases; });
        if (pending != jobs_.end()) {
            pending->phrases = phrases;
            return;
        }
        Job job;
        job.kind = Job::Phrases;
        job.phrases = phrases;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
}

void JobQueue::Push(Job job)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (stop_)
            return;
        if (job.kind == Job::Utterance) {
            size_t waiting = std::count_if(jobs_.begin(), jobs_.end(), [](const Job& j) {
                return j.kind == Job::Utterance;
            });
            if (waiting >= MaxUtterances)
                jobs_.erase(std::find_if(jobs_.begin(), jobs_.end(), [](const Job& j) {
                    return j.kind == Job::Utterance;
                }));
        }
        jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
}

bool JobQueue::Pop(Job& job)
{
    std::unique_lock<std::mutex> guard(lock_);
    wake_.wait(guard, [&] { return stop_ || !jobs_.empty(); });
    if (stop_)
        return false;
    job = std::move(jobs_.front());
    jobs_.pop_front();
    return true;
}

void JobQueue::Stop()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        stop_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
}

bool JobQueue::Stopped()
{
    std::lock_guard<std::mutex> guard(lock_);
    return stop_;
}

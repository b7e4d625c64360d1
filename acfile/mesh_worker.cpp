/*
 * Groups several objects' geometry into one job and builds it on a single helper thread, keeping
 * the first failure. `add` appends each object's arrays to the job's shared arrays and records the
 * object's offset and count. `build` gives `builder_` each piece's slices in order. Under
 * `mutex_`, `submit` queues jobs, `run` takes them one at a time, and `finish` waits for the queue
 * to empty before it stops and joins the thread. Once a failure is kept, later jobs are dequeued
 * but not built.
 */
#include "acfile/mesh_worker.h"

#include <system_error>
#include <utility>

namespace vellumark::acfile {

// Joins the helper thread before `builder_` and the queue are destroyed.
mesh_worker::~mesh_worker() { finish(); }

void mesh_job::add(piece object, std::vector<std::array<float, 3>>& object_positions,
                   std::vector<surface_record>& object_surfaces, std::vector<ref_record>& object_refs)
{
    object.first_position = positions.size();
    object.position_count = object_positions.size();
    object.first_surface = surfaces.size();
    object.surface_count = object_surfaces.size();
    object.first_ref = refs.size();
    object.ref_count = object_refs.size();
    pieces.push_back(object);
    // All offsets are zero only for the first object, so its arrays are moved in whole. Clearing
    // the moved-from vectors leaves them empty for the caller to fill again.
    if (object.first_ref == 0 && object.first_surface == 0 && object.first_position == 0) {
        positions = std::move(object_positions);
        surfaces = std::move(object_surfaces);
        refs = std::move(object_refs);
        object_positions.clear();
        object_surfaces.clear();
        object_refs.clear();
        return;
    }
    positions.insert(positions.end(), object_positions.begin(), object_positions.end());
    surfaces.insert(surfaces.end(), object_surfaces.begin(), object_surfaces.end());
    refs.insert(refs.end(), object_refs.begin(), object_refs.end());
}

std::optional<mesh_failure> mesh_worker::build(mesh_job& job)
{
    for (const mesh_job::piece& piece : job.pieces) {
        mesh_source source;
        // The offsets from `add` pick this piece's part of the shared arrays. The spans stay valid
        // because the job is not changed during the loop.
        source.positions = std::span(job.positions).subspan(piece.first_position, piece.position_count);
        source.surfaces = std::span(job.surfaces).subspan(piece.first_surface, piece.surface_count);
        source.refs = std::span(job.refs).subspan(piece.first_ref, piece.ref_count);
        source.texrep = piece.texrep;
        source.texoff = piece.texoff;
        source.crease_degrees = piece.crease_degrees;
        if (const auto bad = builder_.build(source, *piece.object)) {
            return mesh_failure{piece.line, *bad};
        }
    }
    return std::nullopt;
}

#ifdef VELLUMARK_HAS_THREADS

void mesh_worker::submit(mesh_job job)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!thread_.joinable()) {
        try {
            stopping_ = false;
            thread_ = start_helper_thread([this] { run(); });
        } catch (const std::system_error&) {
            // No thread to be had: the job is built here.
            if (!failure_) {
                // The thread could not start, so the job is built here under the lock. `thread_`
                // stays unjoinable, so the next `submit` tries to start it again.
                failure_ = build(job);
            }
            return;
        }
    }
    // With `most_in_hand` at 1, this waits until nothing is queued and nothing is busy. For
    // example, with one job being built the count is 0 + 1, which is not below 1.
    changed_.wait(lock, [this] { return waiting_.size() + (busy_ ? 1 : 0) < most_in_hand; });
    waiting_.push_back(std::move(job));
    changed_.notify_all();
}

void mesh_worker::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !waiting_.empty() || stopping_; });
        // The queue is empty here only when `stopping_` is set, so queued jobs are never
        // abandoned.
        if (waiting_.empty()) {
            return;
        }
        mesh_job job = std::move(waiting_.front());
        waiting_.pop_front();
        // A job is still dequeued after a failure, so that `finish` can see the queue empty.
        const bool skip = failure_.has_value();
        busy_ = true;
        changed_.notify_all();
        lock.unlock();
        std::optional<mesh_failure> failed;
        if (!skip) {
            failed = build(job);
        }
        // The job's buffers are released here, outside the lock.
        job = mesh_job{};
        lock.lock();
        busy_ = false;
        // A later failure never replaces the first one kept.
        if (failed && !failure_) {
            failure_ = failed;
        }
        changed_.notify_all();
    }
}

std::optional<mesh_failure> mesh_worker::failure()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

std::optional<mesh_failure> mesh_worker::finish()
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!thread_.joinable()) {
            return failure_;
        }
        // Setting `stopping_` only after the queue drains and `busy_` clears means every job
        // handed over is built or dropped first.
        changed_.wait(lock, [this] { return waiting_.empty() && !busy_; });
        stopping_ = true;
        changed_.notify_all();
    }
    thread_.join();
    const std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

#else

void mesh_worker::submit(mesh_job job)
{
    if (!failure_) {
        failure_ = build(job);
    }
}

std::optional<mesh_failure> mesh_worker::failure() { return failure_; }

std::optional<mesh_failure> mesh_worker::finish() { return failure_; }

#endif

}  // namespace vellumark::acfile

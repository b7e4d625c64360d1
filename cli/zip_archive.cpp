/*
 * Builds a zip archive in memory with libzip and returns its bytes. The archive is written into a
 * growable buffer source, and each entry's bytes are added by reference with deflate. After
 * zip_close the same buffer is reopened and read out whole.
 */
#include "cli/zip_archive.h"

#include <zip.h>

#include <memory>

namespace vellumark::cli {
namespace {

struct source_release {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
struct archive_discard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

}  // namespace

// On failure it returns nullopt and sets error to libzip's message. The entries' bytes are not
// copied, so they must stay alive until zip_close returns, which happens within this call.
std::optional<std::string> zip_bytes(const std::vector<zip_entry>& entries, std::string& error)
{
    // The archive is written into a buffer source that outlives the archive
    // (zip_source_keep), then read back whole.
    zip_error_t failure;
    zip_error_init(&failure);
    const std::unique_ptr<zip_source_t, source_release> buffer(zip_source_buffer_create(nullptr, 0, 0, &failure));
    if (!buffer) {
        error = zip_error_strerror(&failure);
        zip_error_fini(&failure);
        return std::nullopt;
    }
    zip_source_keep(buffer.get());
    std::unique_ptr<zip_t, archive_discard> archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &failure));
    if (!archive) {
        error = zip_error_strerror(&failure);
        zip_error_fini(&failure);
        zip_source_free(buffer.get());  // the reference taken by zip_source_keep
        return std::nullopt;
    }
    zip_error_fini(&failure);
    for (const zip_entry& entry : entries) {
        // The freep value 0 leaves the entry's memory owned by the caller. On a failed add the
        // source is still the caller's, so it is freed here.
        zip_source_t* data = zip_source_buffer(archive.get(), entry.bytes.data(), entry.bytes.size(), 0);
        const zip_int64_t index =
            data == nullptr ? -1 : zip_file_add(archive.get(), entry.path.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            if (data != nullptr) {
                zip_source_free(data);
            }
            error = zip_strerror(archive.get());
            return std::nullopt;
        }
        // The lightest deflate: the text files shrink nearly as much, several
        // times faster than at the default level.
        zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
    }
    if (zip_close(archive.get()) != 0) {
        error = zip_strerror(archive.get());
        return std::nullopt;
    }
    // A successful zip_close frees the archive, so the discarding deleter must not run.
    archive.release();  // closed

    zip_stat_t stat;
    zip_stat_init(&stat);
    // The buffer must be opened before it can be read, and its stat size gives how many bytes to
    // read.
    if (zip_source_stat(buffer.get(), &stat) != 0 || zip_source_open(buffer.get()) != 0) {
        error = zip_error_strerror(zip_source_error(buffer.get()));
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(stat.size), '\0');
    const zip_int64_t read = zip_source_read(buffer.get(), bytes.data(), bytes.size());
    zip_source_close(buffer.get());
    // A short read fails the call instead of returning a truncated archive.
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) {
        error = "the archive could not be read back";
        return std::nullopt;
    }
    return bytes;
}

}  // namespace vellumark::cli

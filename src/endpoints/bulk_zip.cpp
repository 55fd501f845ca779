/*
 * Answers a request for several paths with one ZIP. The paths come from the query or, failing
 * that, from a POST body in JSON or form encoding; with none, the reply is a 400. build_archive
 * then makes the archive within the shared budget, and the response takes over its ownership, so
 * the archive lives as long as the reply needs it. Failures are logged and mostly become error
 * replies, but a TempFileError is passed on to the caller.
 */
#include <boost/json/parse.hpp>
#include <memory>
#include <system_error>
#include <vector>

#include "protocol/query.hpp"
#include "endpoints/endpoints.hpp"
#include "endpoints/request_parts.hpp"
#include "text/human_size.hpp"
#include "archive/bulk_archive.hpp"
#include "archive/zip_selection.hpp"
#include "text/console_log.hpp"

namespace razorezi {

namespace {

constexpr std::string_view ARCHIVE_NAME = "razorezi_bulk.zip";

// The string elements of a JSON array; anything else holds no paths.
std::vector<std::string> strings_of(const boost::json::value& value) {
    std::vector<std::string> paths;
    if (!value.is_array()) return paths;
    for (const auto& element : value.get_array()) {
        // Elements that are not strings are skipped, so ["a", 1, "b"] yields two paths.
        if (element.is_string()) paths.emplace_back(element.get_string());
    }
    return paths;
}

std::vector<std::string> paths_from_json_body(const std::string& body) {
    // A throw from here or the next line is caught in serve_bulk_download and ends as the 400 for
    // no paths.
    const boost::json::value data = boost::json::parse(body);  // throws on text that is not JSON
    if (!data.is_object()) throw std::runtime_error("JSON body is not an object");
    const auto* paths = data.get_object().if_contains("paths");
    // A missing "paths" is not an error here; the empty list leads to the same 400.
    return paths ? strings_of(*paths) : std::vector<std::string>{};
}

// The web client's form sends one field holding a JSON array; a form that
// repeats a plain field sends one path per value.
std::vector<std::string> paths_from_form_body(const std::string& body) {
    const QueryFields fields = parse_query(body);
    const auto first = first_value(fields, "paths");
    if (!first) return {};
    boost::system::error_code ec;
    // The error_code form does not throw, since a plain path is expected to fail as JSON.
    // paths=["a","b"] gives two paths from one value, while paths=a&paths=b fails to parse and
    // takes each value. A file named 123 parses as a number, not an array, and so is still taken
    // as a path.
    const boost::json::value data = boost::json::parse(*first, ec);
    if (!ec && data.is_array()) return strings_of(data);
    return all_values(fields, "paths");
}

std::vector<ZipMember> members_for(const Share& share, const std::vector<std::string>& paths) {
    // Only the name within the archive is cleaned afterwards; the rest of each member stays as
    // collect_selection gave it.
    std::vector<ZipMember> members = collect_selection(share, paths);
    // Names on disk need not be UTF-8; the archive flags its names as UTF-8.
    for (auto& member : members) member.name = sanitize_utf8(member.name);
    return members;
}

Response refusal_reply(const ArchiveRefusal& refusal) {
    Response response = error_json(refusal.status, refusal.message);
    // The header is left out when there is no wait to tell.
    if (refusal.retry_after > 0) response.headers.emplace_back("Retry-After", std::to_string(refusal.retry_after));
    return response;
}

}  // namespace

Response serve_bulk_download(const Request& request, const EndpointServices& services) {
    std::vector<std::string> paths = all_values(query_of(request), "paths");
    // The body is read only when the query named no paths, so the query wins when both are
    // present.
    if (paths.empty() && request.method == "POST" && !request.body.empty()) {
        try {
            const std::string& body = request.body;
            // sanitize_utf8 serves as the check: text that it would alter is refused rather than
            // searched for under a changed name.
            if (sanitize_utf8(body) != body) throw std::runtime_error("body is not valid UTF-8");
            const auto type = request.header("Content-Type");
            // A substring search, so "application/json; charset=utf-8" counts as JSON too. Any
            // other type, or none, is read as a form.
            const bool json = type && type->find("application/json") != std::string_view::npos;
            paths = json ? paths_from_json_body(body) : paths_from_form_body(body);
        } catch (const std::exception& error) {
            log_line(LogStream::running, "  [Razorezi] Bulk DL POST error: " + std::string(error.what()));
            paths.clear();
        }
    }
    if (paths.empty()) return error_json(400, "No paths provided");

    log_line(LogStream::running, "  \U0001F4E6 Creating ZIP for " + std::to_string(paths.size()) + " items...");
    try {
        const Share& share = *services.share;
        // The budget is shared by the server's requests, so a refusal may depend on what others
        // are building; it comes back as a value, not as an exception.
        auto built = build_archive(share, members_for(share, paths), services.archive_budget);
        if (!built) {
            log_line(LogStream::running, "  \u274C ZIP error: " + std::string(built.error().detail));
            return refusal_reply(built.error());
        }
        // Removed, with its share of the budget, when the reply has gone out or the client has gone.
        auto archive = std::make_shared<BuiltArchive>(std::move(*built));
        const auto size = archive->size();
        // This shares ownership with `archive` but points at its handle. Whoever holds the
        // descriptor therefore keeps the whole archive alive, and the handle is not closed while
        // bytes are still being read.
        std::shared_ptr<const platform::UniqueFile> fd(archive, &archive->handle());
        Response response =
            sized_reply(200, "application/zip", FileRange{std::move(fd), 0, size, archive},
                        {{"Content-Disposition", "attachment; filename=\"" + std::string(ARCHIVE_NAME) + "\""}});
        // Runs after this function has returned, so it captures the size by value and nothing
        // local by reference. A null failure means the reply went out.
        response.on_finish = [size](const std::exception* failure) {
            if (failure) log_line(LogStream::running, "  \u274C ZIP error: " + std::string(failure->what()));
            else log_line(LogStream::running, "  \u2705 ZIP served (" + human_size(size) + ")");
        };
        return response;
    } catch (const TempFileError&) {
        // A throw from inside a handler is not caught by the handler below, so it does not turn
        // into the 500.
        throw;  // the request ends without a reply
    } catch (const std::exception& error) {
        log_line(LogStream::running, "  \u274C ZIP error: " + std::string(error.what()));
        return error_json(500, "ZIP creation failed");
    }
}

}  // namespace razorezi

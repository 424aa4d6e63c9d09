#pragma once
// The page of `tavrix-host serve`: its HTML, script and style sheet, built
// into the program (web/page/) so that the host serves everything the
// browser needs and nothing is fetched from elsewhere.
#include <optional>
#include <string_view>

namespace host {

struct PageFile {
    std::string_view contentType;
    std::string_view body;
};

// The file served at `path` ("/", "/app.js", "/style.css"); none for any other.
std::optional<PageFile> pageFile(std::string_view path);

}  // namespace host

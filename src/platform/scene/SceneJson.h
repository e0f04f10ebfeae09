// Parsing scene files: a direct reader for the plain JSON that scene data is made of, several
// times cheaper than the JSON library's own parser, which still reads (and reports on) anything
// the direct reader does not take on.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace platform {

// The document in `text`, or nullopt when the text holds anything the direct reader leaves to
// the library: an error of any kind, a byte order mark, an escape other than the one-letter
// ones, a number it cannot convert exactly as the library would, nesting deeper than 256.
// Whenever it gives a document, the library would have given the same one (every value of the
// same type and value, objects keeping the last of repeated keys).
std::optional<nlohmann::json> readPlainJson(std::string_view text);

// readPlainJson, else the library's parser: the same document or the same exception as
// nlohmann::json::parse(text), at a fraction of its cost for well-formed scene files.
nlohmann::json parseSceneJson(std::string_view text);

}  // namespace platform

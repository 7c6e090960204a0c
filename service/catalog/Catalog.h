#pragma once
// A catalog folder: <ID>.<ext> media, optional <ID>.title and <ID>.feed files, and captions
// <ID>.<lang>.vtt.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class Catalog {
public:
    explicit Catalog(std::filesystem::path dir) : m_dir(std::move(dir)) {}

    // IDs may hold anything but a path separator, a NUL or a leading dot.
    static bool ValidId(const std::string &id);

    // The media file of id and its content type.
    std::optional<std::filesystem::path> Media(const std::string &id) const;
    static std::string MediaType(const std::filesystem::path &media);

    // The caption files of id with their languages, Japanese first, then by language; a file
    // whose language is not a plain code is left out.
    std::vector<std::pair<std::string, std::filesystem::path>> Captions(const std::string &id) const;

    // The title: <ID>.title without its line end, else the ID; nothing for an unknown ID.
    std::optional<std::string> Title(const std::string &id) const;
    // The feed body: <ID>.feed verbatim, else the entry with Title(); nothing for an unknown ID.
    std::optional<std::string> Feed(const std::string &id) const;

private:
    std::filesystem::path m_dir;
};

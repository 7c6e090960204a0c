#pragma once
// The one route table of both modes: the paths and parameters of the wire, each sent to what a
// mode answers it with (catalog/CatalogAnswers, bridge/Bridge).
#include <httplib.h>

#include <cstddef>
#include <optional>
#include <string>

#include "common/KeptAnswer.h"
#include "common/ListAnswer.h"

class Answers {
public:
    virtual ~Answers() = default;
    // GET of the feed route: the video's feed entry.
    virtual void Feed(const std::string &id, const httplib::Request &req, httplib::Response &res) = 0;
    // HEAD of the movie route: a Load begins; names the captions, heights, sound and wait.
    virtual void MovieHead(const std::string &id, const httplib::Request &req, httplib::Response &res) = 0;
    // GET of the movie route, its sound or a live stream's address.
    virtual void Movie(const std::string &id, const httplib::Request &req, httplib::Response &res) = 0;
    // Caption track n of the movie (none: a malformed number), always answered as WebVTT.
    virtual void Caption(const std::string &id, std::optional<std::size_t> n, const httplib::Request &req,
                         httplib::Response &res) = 0;
    // The search by words (cleaned, maybe empty) and a result's picture.
    virtual void Search(const std::string &words, const httplib::Request &req, httplib::Response &res) = 0;
    virtual void Thumbnail(const std::string &id, httplib::Response &res) = 0;
    // A page of a list's entries; the list ID is a valid one (wire::ValidListId).
    virtual void List(const std::string &listId, const ListPage &page, const httplib::Request &req,
                      httplib::Response &res) = 0;
    // The kept videos and the store's space. A mode that keeps nothing answers an empty list.
    virtual void Kept(const httplib::Request &req, httplib::Response &res);
};

void AddRoutes(httplib::Server &server, Answers &answers);

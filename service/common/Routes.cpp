/*
 * Registers the GET handlers for the wire's paths; each takes its arguments out of the request and
 * hands them to one method of the mode's Answers object, which fills in the response. The handlers
 * hold that object by reference, so it must live for as long as the server answers requests.
 * Search words are cleaned on the way and a bad list request is refused here, while the IDs of the
 * other routes are passed on just as they matched.
 */
#include "common/Routes.h"

#include "common/FailureAnswer.h"
#include "common/SearchAnswer.h"
#include "wire/Wire.h"

void Answers::Kept(const httplib::Request &, httplib::Response &res) {
    res.set_content(KeptAnswer::Json({}, -1), "application/json");
}

void AddRoutes(httplib::Server &server, Answers &answers) {
    // At least one character must follow a prefix, so a path without an ID does not match.
    const std::string rest = "(.+)";
    server.Get(wire::kFeedRoute + rest, [&answers](const httplib::Request &req, httplib::Response &res) {
        answers.Feed(req.matches[1], req, res);
    });
    // httplib answers a HEAD through the GET handlers.
    server.Get(wire::kMovieRoute + rest, [&answers](const httplib::Request &req, httplib::Response &res) {
        const std::string id = req.matches[1];
        // Tested before the method, so a HEAD that carries the caption parameter goes to Caption,
        // not to MovieHead.
        if (req.has_param(wire::kCaptionParam))
            return answers.Caption(id, wire::ReadCaptionIndex(req.get_param_value(wire::kCaptionParam)), req, res);
        if (req.method == "HEAD") return answers.MovieHead(id, req, res);
        answers.Movie(id, req, res);
    });
    server.Get(wire::kSearchRoute, [&answers](const httplib::Request &req, httplib::Response &res) {
        answers.Search(SearchAnswer::CleanWords(req.get_param_value(wire::kSearchWords)), req, res);
    });
    server.Get(wire::kThumbRoute + rest, [&answers](const httplib::Request &req, httplib::Response &res) {
        answers.Thumbnail(req.matches[1], res);
    });
    // The list ID and the page are checked here, before either mode asks anything of them.
    server.Get(wire::kListRoute + rest, [&answers](const httplib::Request &req, httplib::Response &res) {
        const std::string listId = req.matches[1];
        const auto page = ListAnswer::ReadPage(req);
        if (!wire::ValidListId(listId) || !page) return AnswerFailure({400, "bad list request", ""}, res);
        answers.List(listId, *page, req, res);
    });
    server.Get(wire::kKeptRoute, [&answers](const httplib::Request &req, httplib::Response &res) {
        answers.Kept(req, res);
    });
}

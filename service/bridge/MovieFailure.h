#pragma once
// The movie route's answers when it cannot relay, typed once for every kind of media.
#include <httplib.h>

#include <string>

#include "resolver/Resolver.h"

inline void AnswerFailure(const Resolved &r, httplib::Response &res) {
    res.status = r.status;
    if (!r.problem.empty()) res.set_header("Zembrin-Problem", r.problem);
    res.set_content(r.reason + "\n", "text/plain");
}

inline Resolved UsedUp(int failures) {
    return Resolved::Failure(502, "the media host failed " + std::to_string(failures) +
                                      " times in a row; a new Load tries afresh");
}

inline Resolved HostAnswered(int status) {
    return Resolved::Failure(502, "the media host answered " + std::to_string(status));
}

/*
 * Turns a FailureAnswer into a plain-text response, with the problem header only when set.
 */
#include "common/FailureAnswer.h"

#include "wire/Wire.h"

void AnswerFailure(const FailureAnswer &f, httplib::Response &res) {
    res.status = f.status;
    if (!f.problem.empty()) res.set_header(wire::kProblemHeader, f.problem);
    res.set_content(f.reason + "\n", "text/plain");
}

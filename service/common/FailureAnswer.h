#pragma once
// What every route of both modes answers when it cannot serve: a status, the reason in the
// body, and the reason's class in the problem header for the program to explain.
#include <httplib.h>

#include <string>

struct FailureAnswer {
    int status = 500;
    std::string reason;
    std::string problem;  // a class the program explains; may be empty
};

void AnswerFailure(const FailureAnswer &f, httplib::Response &res);

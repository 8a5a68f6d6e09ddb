/*
 * Builds the what() text of a Refusal as "file:line: problem", leaving the line out when it is 0
 * or less.
 */
#include "books/journal.h"

namespace books {
namespace {

std::string located(const std::string& file, int line, const std::string& problem) {
    return line > 0 ? file + ":" + std::to_string(line) + ": " + problem : file + ": " + problem;
}

}  // namespace

Refusal::Refusal(const std::string& file, int line, const std::string& problem)
    : std::runtime_error(located(file, line, problem)), file_(file), line_(line), problem_(problem) {}

}  // namespace books

#pragma once
// Reading a rendered PDF back with poppler's command-line tools (pdftotext,
// pdffonts), as a person's viewer would see it: pages, words and their boxes.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

inline bool have_pdftotext() { return std::system("command -v pdftotext >/dev/null 2>&1") == 0; }

// Standard output of a shell command.
inline std::string command_output(const std::string& command) {
    std::string output;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    std::array<char, 4096> buffer;
    std::size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), got);
    pclose(pipe);
    return output;
}

// One word as pdftotext -bbox finds it, in points from the top left corner.
struct PdfWord {
    int page = 0;  // from 1
    double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
    std::string text;
    // The printer line (1/6 inch, 12 points) that holds the middle of the box.
    int line() const { return static_cast<int>((y_min + y_max) / 2 / 12); }
};

inline std::string unescape_html(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities)
        for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::string(entity).size(), character);
    return text;
}

inline std::vector<PdfWord> pdf_words(const std::string& pdf_path) {
    const std::string html = command_output("pdftotext -bbox '" + pdf_path + "' - 2>/dev/null");
    const std::regex word_pattern(
        R"re(<page |<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    std::vector<PdfWord> words;
    int page = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word_pattern); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (m.str(0) == "<page ") {
            ++page;
            continue;
        }
        words.push_back({page, std::stod(m.str(1)), std::stod(m.str(2)), std::stod(m.str(3)), std::stod(m.str(4)),
                         unescape_html(m.str(5))});
    }
    return words;
}

inline int pdf_page_count(const std::string& pdf_path) {
    const std::string html = command_output("pdftotext -bbox '" + pdf_path + "' - 2>/dev/null");
    int pages = 0;
    for (std::size_t at = html.find("<page "); at != std::string::npos; at = html.find("<page ", at + 1)) ++pages;
    return pages;
}

// The width and height of each page, in points.
struct PdfPageSize {
    double width = 0, height = 0;
};
inline std::vector<PdfPageSize> pdf_page_sizes(const std::string& pdf_path) {
    const std::string html = command_output("pdftotext -bbox '" + pdf_path + "' - 2>/dev/null");
    const std::regex page_pattern(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
    std::vector<PdfPageSize> sizes;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), page_pattern); it != std::sregex_iterator(); ++it)
        sizes.push_back({std::stod(it->str(1)), std::stod(it->str(2))});
    return sizes;
}

// The pages of pdftotext -layout, split at its form feeds.
inline std::vector<std::string> pdf_layout_pages(const std::string& pdf_path) {
    const std::string text = command_output("pdftotext -layout '" + pdf_path + "' - 2>/dev/null");
    std::vector<std::string> pages;
    std::size_t start = 0;
    for (std::size_t ff = text.find('\f'); ff != std::string::npos; ff = text.find('\f', start)) {
        pages.push_back(text.substr(start, ff - start));
        start = ff + 1;
    }
    return pages;
}

// The words of each line that has any, so texts laid out with different
// spacing compare equal when they hold the same words on the same lines.
inline std::vector<std::vector<std::string>> words_by_line(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> found;
        for (std::string word; words >> word;) found.push_back(word);
        if (!found.empty()) lines.push_back(found);
    }
    return lines;
}

}  // namespace test_support

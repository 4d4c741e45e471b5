#pragma once
// A manual page's source as its reader sees the words: macros applied (the alternating
// font macros join their arguments), font changes dropped, escapes resolved and all white
// space one space; and a program's help, parsed the same way, to compare the two.
#include <sstream>
#include <string>
#include <vector>

namespace testing_tlk {

// One space for every run of white space, none at either end.
inline std::string CollapseSpaces(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\t') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

inline std::string ManPageWords(const std::string &source) {
    std::string text;
    std::istringstream lines(source);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(".\\\"", 0) == 0) continue;  // a comment
        if (!line.empty() && line[0] == '.') {
            const std::size_t end = line.find(' ');
            const std::string macro = line.substr(1, end == std::string::npos ? end : end - 1);
            const std::string rest = end == std::string::npos ? "" : line.substr(end + 1);
            // The arguments, quotes grouping words.
            std::vector<std::string> arguments;
            std::string current;
            bool quoted = false, any = false;
            for (char c : rest) {
                if (c == '"') {
                    quoted = !quoted;
                    any = true;
                } else if (c == ' ' && !quoted) {
                    if (any) arguments.push_back(current);
                    current.clear();
                    any = false;
                } else {
                    current += c;
                    any = true;
                }
            }
            if (any) arguments.push_back(current);
            const bool alternating =
                macro.size() == 2 && macro.find_first_not_of("BIR") == std::string::npos;
            std::string joined;
            for (const std::string &argument : arguments)
                joined += (joined.empty() || alternating ? "" : " ") + argument;
            line = joined;
        }
        text += line + '\n';
    }
    std::string out;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '\\' || k + 1 == text.size()) {
            out += text[k];
            continue;
        }
        const char next = text[++k];
        if (next == 'f' && k + 1 < text.size())
            ++k;  // \fB, \fI, \fR, \fP
        else if (next == '-')
            out += '-';
        else if (next == 'e')
            out += '\\';
        else if (next != '&' && next != 'c')
            out += std::string("\\") + next;
    }
    return CollapseSpaces(out);
}

// What a program's help says in its lines: the usage lines ("Usage: X", "   or: X"), each
// option ("  FORM   description", the description folded over the lines under it) and the
// exit status ("Exit status: X").
struct HelpParts {
    std::vector<std::string> usages, optionForms, optionTexts, exits;
};

inline HelpParts ParseHelp(const std::string &help) {
    HelpParts parts;
    std::istringstream lines(help);
    std::string exits;
    bool inExits = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Usage: ", 0) == 0 || line.rfind("   or: ", 0) == 0) {
            parts.usages.push_back(CollapseSpaces(line.substr(7)));
        } else if (line.rfind("  -", 0) == 0) {
            const std::size_t gap = line.find("  ", 2);
            parts.optionForms.push_back(CollapseSpaces(line.substr(2, gap - 2)));
            parts.optionTexts.push_back(gap == std::string::npos ? "" : line.substr(gap));
        } else if (line.rfind("                            ", 0) == 0 &&
                   !parts.optionTexts.empty()) {
            parts.optionTexts.back() += ' ' + line;
        } else if (line.rfind("Exit status: ", 0) == 0 || (inExits && !line.empty())) {
            exits += ' ' + line;
            inExits = true;
            continue;
        }
        inExits = false;
    }
    for (std::string &text : parts.optionTexts) text = CollapseSpaces(text);
    if (!exits.empty()) parts.exits.push_back(CollapseSpaces(exits));
    return parts;
}

}  // namespace testing_tlk

// The exit-code table against everything that repeats it: the outcome
// table, the README's tables, the release's README.txt and the Ansible role's
// map and retry rules.
#include "app/exit_codes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/outcome.h"
#include "tests/support/fake_platform.h"

namespace {

std::string sourceFile(const std::string& relative) {
    std::ifstream in(std::string(TOLVA_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::set<int> codesWhere(bool (*wanted)(Deployment)) {
    std::set<int> codes;
    for (const ExitCodeRow& row : EXIT_CODES) {
        if (wanted(row.deployment)) codes.insert(row.code);
    }
    return codes;
}

// "[3, 9]" or "3, 9" as a set of numbers.
std::set<int> numbersIn(const std::string& list) {
    std::set<int> numbers;
    const std::regex number("[0-9]+");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), number); it != std::sregex_iterator(); ++it) {
        numbers.insert(std::stoi(it->str()));
    }
    return numbers;
}

// The list after `prefix` on a line of `text` ("until: tolva_patch_run.rc not in [3, 9]").
std::set<int> listAfter(const std::string& text, const std::string& prefix) {
    const std::size_t at = text.find(prefix);
    if (at == std::string::npos) return {};
    const std::size_t end = text.find('\n', at);
    return numbersIn(text.substr(at + prefix.size(), end - at - prefix.size()));
}

TEST(ExitCodesTest, EveryCodeTheOutcomeTableGivesIsListedOnce) {
    std::set<int> listed;
    for (const ExitCodeRow& row : EXIT_CODES) EXPECT_TRUE(listed.insert(row.code).second) << row.code;
    fake::reset();
    auto context = std::make_unique<PatchContext>();
    for (ResultCode code = -1; code <= 100; ++code) {
        const Outcome outcome = describeOutcome(code, *context);
        EXPECT_EQ(listed.count(outcome.exitCode), 1u) << "code " << code << " exits with " << outcome.exitCode;
    }
    EXPECT_EQ(listed.count(describeUnexpectedFailure(*context).exitCode), 1u);
}

TEST(ExitCodesTest, TheReadmeTableGivesEachCodeItsMeaning) {
    const std::string readme = sourceFile("README.md");
    const std::size_t start = readme.find("| Exit code | Outcome |");
    ASSERT_NE(start, std::string::npos);
    std::map<int, std::string> cells;
    std::istringstream lines(readme.substr(start));
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);  // |---|---|
    const std::regex row(R"(\| ([0-9]+) \| (.*) \|)");
    while (std::getline(lines, line)) {
        std::smatch match;
        if (!std::regex_match(line, match, row)) break;
        cells[std::stoi(match[1])] = match[2];
    }
    ASSERT_EQ(cells.size(), std::size(EXIT_CODES));
    for (const ExitCodeRow& code : EXIT_CODES) {
        SCOPED_TRACE(code.code);
        ASSERT_EQ(cells.count(code.code), 1u);
        EXPECT_EQ(cells[code.code].rfind(code.meaning, 0), 0u) << cells[code.code];
    }
    // The deployment table: the Ansible column of the codes it names.
    const std::size_t deployment = readme.find("| Exit code | Intune");
    ASSERT_NE(deployment, std::string::npos);
    std::map<std::string, std::set<int>> byAnsible;
    std::istringstream rows(readme.substr(deployment));
    std::getline(rows, line);
    std::getline(rows, line);
    while (std::getline(rows, line) && line.rfind("| ", 0) == 0) {
        const std::size_t firstEnd = line.find(" |", 2);
        const std::size_t lastStart = line.rfind(" | ", line.size() - 3);
        byAnsible[line.substr(lastStart + 3, line.size() - lastStart - 5)] = numbersIn(line.substr(2, firstEnd - 2));
    }
    EXPECT_EQ(byAnsible["changed"], codesWhere([](Deployment d) { return d == Deployment::Changed; }));
    EXPECT_EQ(byAnsible["ok (unchanged)"], codesWhere([](Deployment d) { return d == Deployment::Unchanged; }));
    EXPECT_EQ(byAnsible["retried after a wait, then failed"],
              codesWhere([](Deployment d) { return d == Deployment::Retry; }));
}

// The release's README.txt for administrators: a plain-text table whose
// outcomes may run on over indented lines.
TEST(ExitCodesTest, TheReleaseReadmeTableGivesEachCodeItsMeaning) {
    const std::string readme = sourceFile("resources/release/README.txt");
    const std::size_t start = readme.find("  Exit code   Outcome\n");
    ASSERT_NE(start, std::string::npos);
    std::map<int, std::string> cells;
    std::istringstream lines(readme.substr(start));
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);  // ---------   ------
    const std::regex row(R"( +([0-9]+) {2,}(\S.*))");
    const std::regex continued(R"( {14}(\S.*))");
    int last = -1;
    while (std::getline(lines, line)) {
        std::smatch match;
        if (std::regex_match(line, match, row)) {
            last = std::stoi(match[1]);
            EXPECT_EQ(cells.count(last), 0u) << last;
            cells[last] = match[2];
        } else if (last >= 0 && std::regex_match(line, match, continued)) {
            cells[last] += " " + match[1].str();
        } else {
            break;
        }
    }
    ASSERT_EQ(cells.size(), std::size(EXIT_CODES));
    for (const ExitCodeRow& code : EXIT_CODES) {
        SCOPED_TRACE(code.code);
        ASSERT_EQ(cells.count(code.code), 1u);
        EXPECT_EQ(cells[code.code].rfind(code.meaning, 0), 0u) << cells[code.code];
    }
}

TEST(ExitCodesTest, TheAnsibleRoleMapsAndRetriesTheCodesOfTheTable) {
    const std::string vars = sourceFile("deploy/ansible/roles/tolva_patch/vars/main.yml");
    std::map<int, std::string> meanings;
    const std::regex entry(R"(\n  ([0-9]+): ([^\n]*))");
    for (auto it = std::sregex_iterator(vars.begin(), vars.end(), entry); it != std::sregex_iterator(); ++it) {
        meanings[std::stoi((*it)[1])] = (*it)[2];
    }
    std::map<int, std::string> expected;
    for (const ExitCodeRow& row : EXIT_CODES) expected[row.code] = row.meaning;
    EXPECT_EQ(meanings, expected);

    const std::string tasks = sourceFile("deploy/ansible/roles/tolva_patch/tasks/main.yml");
    EXPECT_EQ(listAfter(tasks, "until: tolva_patch_run.rc not in "),
              codesWhere([](Deployment d) { return d == Deployment::Retry; }));
    EXPECT_EQ(listAfter(tasks, "when: tolva_patch_run.rc not in "),
              codesWhere([](Deployment d) { return d == Deployment::Changed || d == Deployment::Unchanged; }));
    EXPECT_EQ(listAfter(tasks, "changed_when: tolva_patch_run.rc == "),
              codesWhere([](Deployment d) { return d == Deployment::Changed; }));
}

}  // namespace

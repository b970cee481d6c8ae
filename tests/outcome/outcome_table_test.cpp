// The outcome table and the exit-code table against each other and against
// everything that repeats them: the result codes, the README's tables (exit
// codes, deployment, event levels), the release's README.txt, the Ansible
// role's map and retry rules and the deployment scripts.
#include "outcome/outcome_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/outcome.h"
#include "app/run_event.h"
#include "tests/support/fake_platform.h"

namespace {

std::string sourceFile(const std::string& relative) {
    std::ifstream in(std::string(TOLVA_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The exit codes whose rows a deployment treats as `wanted`.
std::set<int> codesWhere(bool (*wanted)(Deployment)) {
    std::set<int> codes;
    for (const OutcomeRow& row : OUTCOME_TABLE) {
        if (wanted(row.deployment)) codes.insert(row.exitCode);
    }
    return codes;
}

std::set<int> exitCodesOfEvent(platform::EventKind kind) {
    std::set<int> codes;
    for (const ExitCodeRow& row : EXIT_CODES) {
        if (eventKind(row.code) == kind) codes.insert(row.code);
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

// One line of an event table: the ids, the level's word, the exit codes.
struct EventLine {
    std::set<int> ids;
    std::string level;
    std::set<int> codes;
};

// The event table's lines against the outcome table: each exit code once,
// with the level eventKind gives it and the id 100 + the code.
void expectEventTable(const std::vector<EventLine>& lines) {
    const std::map<std::string, platform::EventKind> kinds = {{"Information", platform::EventKind::Information},
                                                              {"Warning", platform::EventKind::Warning},
                                                              {"Error", platform::EventKind::Error}};
    std::map<std::string, std::set<int>> byLevel;
    std::set<int> listed;
    for (const EventLine& line : lines) {
        SCOPED_TRACE(line.level);
        ASSERT_EQ(kinds.count(line.level), 1u);
        std::set<int> ids;
        for (const int code : line.codes) {
            EXPECT_TRUE(listed.insert(code).second) << code;
            byLevel[line.level].insert(code);
            ids.insert(static_cast<int>(eventId(code)));
        }
        EXPECT_EQ(line.ids, ids);
    }
    for (const auto& [word, kind] : kinds) EXPECT_EQ(byLevel[word], exitCodesOfEvent(kind)) << word;
    std::set<int> all;
    for (const ExitCodeRow& row : EXIT_CODES) all.insert(row.code);
    EXPECT_EQ(listed, all);
}

// The value of every `constexpr ResultCode RESULT_...` in outcome/result_code.h.
std::map<std::string, ResultCode> declaredResultCodes() {
    const std::string header = sourceFile("outcome/result_code.h");
    std::map<std::string, ResultCode> codes;
    const std::regex declared(R"(constexpr ResultCode (RESULT_\w+) = (-?[0-9]+);)");
    for (auto it = std::sregex_iterator(header.begin(), header.end(), declared); it != std::sregex_iterator(); ++it) {
        codes[(*it)[1]] = std::stoi((*it)[2]);
    }
    return codes;
}

TEST(OutcomeTableTest, EveryResultCodeHasExactlyOneRow) {
    const std::map<std::string, ResultCode> declared = declaredResultCodes();
    ASSERT_FALSE(declared.empty());
    std::set<ResultCode> values;
    for (const auto& [name, value] : declared) {
        SCOPED_TRACE(name);
        values.insert(value);
        int rows = 0;
        for (const OutcomeRow& row : OUTCOME_TABLE) rows += row.code == value ? 1 : 0;
        EXPECT_EQ(rows, 1);
        EXPECT_NE(findOutcomeRow(value), nullptr);
    }
    // No row for a code that is not declared.
    for (const OutcomeRow& row : OUTCOME_TABLE) EXPECT_EQ(values.count(row.code), 1u) << row.code;
}

TEST(OutcomeTableTest, RowsThatShareAnExitCodeMeanTheSameToADeploymentAndTheEventLog) {
    std::set<int> exitCodes;
    for (const ExitCodeRow& code : EXIT_CODES) exitCodes.insert(code.code);
    std::set<int> given;
    for (const OutcomeRow& row : OUTCOME_TABLE) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(exitCodes.count(row.exitCode), 1u) << row.exitCode;
        given.insert(row.exitCode);
        const OutcomeRow& first = *firstRowExitingWith(row.exitCode);
        EXPECT_EQ(row.deployment, first.deployment);
        EXPECT_EQ(row.event, first.event);
        EXPECT_EQ(eventKind(row.exitCode), row.event);
        // A row with a box has a message, and one without has none.
        EXPECT_EQ(row.box == Box::None, row.messageId == MESSAGE_NONE);
    }
    EXPECT_EQ(given, exitCodes);  // every exit code is one a row gives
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

TEST(OutcomeTableTest, TheReadmeEventTableGivesEachExitCodeItsLevel) {
    const std::string readme = sourceFile("README.md");
    const std::size_t start = readme.find("| Event id | Level | Exit code |");
    ASSERT_NE(start, std::string::npos);
    std::vector<EventLine> lines;
    std::istringstream rows(readme.substr(start));
    std::string line;
    std::getline(rows, line);
    std::getline(rows, line);  // |---|---|---|
    const std::regex row(R"(\| ([0-9, ]+) \| (\w+) \| (.*) \|)");
    while (std::getline(rows, line)) {
        std::smatch match;
        if (!std::regex_match(line, match, row)) break;
        lines.push_back({numbersIn(match[1]), match[2], numbersIn(match[3])});
    }
    expectEventTable(lines);
}

// Its ids may run on over a line of their own.
TEST(OutcomeTableTest, TheReleaseReadmeEventTableGivesEachExitCodeItsLevel) {
    const std::string readme = sourceFile("resources/release/README.txt");
    const std::size_t start = readme.find("  Event id ");
    ASSERT_NE(start, std::string::npos);
    std::vector<EventLine> lines;
    std::istringstream rows(readme.substr(start));
    std::string line;
    std::getline(rows, line);
    std::getline(rows, line);  // ---------   ------
    const std::regex row(R"(  ([0-9, ]+?) {2,}(\w+) {2,}(\S.*))");
    const std::regex continued(R"(  ([0-9][0-9, ]*))");
    while (std::getline(rows, line)) {
        std::smatch match;
        if (std::regex_match(line, match, row)) {
            lines.push_back({numbersIn(match[1]), match[2], numbersIn(match[3])});
        } else if (!lines.empty() && std::regex_match(line, match, continued)) {
            for (const int id : numbersIn(match[1])) lines.back().ids.insert(id);
        } else {
            break;
        }
    }
    expectEventTable(lines);
}

// The start-up script skips a machine that check finds up to date, says which
// codes run again at the next start-up, and ends with its own codes only
// where the applier's would not read as done or to be retried.
TEST(OutcomeTableTest, TheStartupScriptNamesTheCodesOfTheTable) {
    const std::string script = sourceFile("deploy/group-policy/tolva-patch-startup.cmd");
    EXPECT_EQ(listAfter(script, "if %ERRORLEVEL%=="), codesWhere([](Deployment d) { return d == Deployment::Unchanged; }));
    EXPECT_EQ(listAfter(script, "(tlvkit.exe check says "),
              codesWhere([](Deployment d) { return d == Deployment::Unchanged; }));
    const std::string retried = "Group Policy ignores the exit code: after ";
    const std::size_t after = script.find(retried);
    ASSERT_NE(after, std::string::npos);
    const std::size_t begin = after + retried.size();
    EXPECT_EQ(numbersIn(script.substr(begin, script.find(" the script", begin) - begin)),
              codesWhere([](Deployment d) { return d == Deployment::Retry; }));

    // Its own refusals, listed in its comment and ended with `exit /b`.
    std::set<int> listed;
    const std::regex refusal(R"(\nrem   ([0-9]+)  )");
    for (auto it = std::sregex_iterator(script.begin(), script.end(), refusal); it != std::sregex_iterator(); ++it) {
        listed.insert(std::stoi((*it)[1]));
    }
    std::set<int> ended;
    const std::regex exit(R"(exit /b ([0-9]+))");
    for (auto it = std::sregex_iterator(script.begin(), script.end(), exit); it != std::sregex_iterator(); ++it) {
        ended.insert(std::stoi((*it)[1]));
    }
    ended.erase(0);
    ended.erase(1);  // the signature check's answer to its caller, not the script's end
    EXPECT_EQ(ended, listed);
    for (const int code : listed) {
        SCOPED_TRACE(code);
        const OutcomeRow* row = firstRowExitingWith(code);
        if (row == nullptr) continue;
        EXPECT_EQ(row->deployment, Deployment::Failed);
    }
}

// The install command ends with the applier's code as it is, so that the
// deployment tool maps it by the table.
TEST(OutcomeTableTest, TheInstallCommandEndsWithTheAppliersCode) {
    const std::string script = sourceFile("deploy/intune-configmgr/install.cmd");
    EXPECT_NE(script.find("tlvpatch.exe\" /Silent\r\nexit /b %ERRORLEVEL%"), std::string::npos);
}

}  // namespace

#include "app/outcome.h"

#include <cstring>

#include "app/boxes_shown.h"
#include "app/load_text.h"
#include "platform/platform.h"
#include "package/bounded_text.h"
#include "package/fixed_texts.h"
#include "package/level_rules.h"
#include "package/number_text.h"
#include "package/products.h"
#include "trail/escaped_text.h"

namespace {

constexpr std::size_t WORK_TEXT_SIZE = 1024;

// The words that codes 10, 11 and 12 insert, formatted before the row's own
// message is loaded, since every load reuses the same buffer.
struct WorkTexts {
    char standardPair[WORK_TEXT_SIZE];
    char editionWord[WORK_TEXT_SIZE];
    char levelWord[WORK_TEXT_SIZE];
    char packageCodePages[WORK_TEXT_SIZE];  // "932" or "932, 1252"
    char systemCodePage[WORK_TEXT_SIZE];
};

// The target product's edition words; the enhanced edition's is chosen by
// the second character of the patch's VERSION, read as a digit.
void formatEditionWords(WorkTexts& work, const PatchContext& context) {
    const Product* product = findProduct(context.target[0]);
    if (product == nullptr || product->editionWords == nullptr) return;
    const EditionWords& words = *product->editionWords;
    formatMessage(work.standardPair, WORK_TEXT_SIZE, "%s", {words.standard});
    char digit[2] = {};
    if (context.version[0] != '\0') digit[0] = context.version[1];
    const bool enhancedWord = readNumber(digit) <= words.lastEnhancedDigit;
    formatMessage(work.editionWord, WORK_TEXT_SIZE, "%s",
                  {enhancedWord ? loadText(words.enhancedMessage) : words.laterEnhanced});
}

// `number` in decimal, into `text` (room for any 32-bit number).
void decimalText(std::uint32_t number, char (&text)[11]) {
    char digits[11];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    for (std::size_t i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
    text[count] = '\0';
}

// The package's code pages, as the refusal names them ("932, 1252"), and the
// system's, in fixed buffers as every other text of a failure is.
void formatCodePages(WorkTexts& work, const Failure& failure) {
    copyText(work.packageCodePages, failure.detail.c_str());
    char number[11];
    decimalText(platform::ansiCodePage(), number);
    copyText(work.systemCodePage, number);
}

void prepareWorkTexts(WorkTexts& work, const OutcomeRow& row, const Failure& failure, const PatchContext& context) {
    if (row.code == RESULT_STANDARD_ONLY || row.code == RESULT_ENHANCED_ONLY) {
        formatEditionWords(work, context);
    }
    if (row.code == RESULT_OTHER_CODE_PAGE) formatCodePages(work, failure);
    if (row.code == RESULT_UP_TO_DATE) {
        unsigned word = recordsServicePack(context) ? WORD_SERVICE_PACK : WORD_PATCH;
        formatMessage(work.levelWord, WORK_TEXT_SIZE, "%s", {loadText(word)});
    }
}

const char* argumentText(Argument argument, const WorkTexts& work, const Failure& failure,
                         const PatchContext& context) {
    switch (argument) {
        case Argument::None: return nullptr;
        case Argument::ModuleName: return context.moduleName;
        case Argument::ModuleNameOrDefault:
            return context.moduleName[0] != '\0' ? context.moduleName : DEFAULT_MODULE_NAME;
        case Argument::ProductName: return context.productName;
        case Argument::VersionDisp: return context.versionDisp;
        case Argument::StandardPair: return work.standardPair;
        case Argument::EditionWord: return work.editionWord;
        case Argument::LevelWord: return work.levelWord;
        case Argument::FailedFile:
        case Argument::FailedRegistryValue: return failure.subject.c_str();
        case Argument::ProductIniPath: return context.productIniPath;
        case Argument::AlteredFile:
        case Argument::BusyFile:
        case Argument::FullVolume: return failure.subject.c_str();
        case Argument::NeededBytes: return failure.detail.c_str();
        case Argument::PackageCodePages: return work.packageCodePages;
        case Argument::SystemCodePage: return work.systemCodePage;
    }
    return nullptr;
}

// The box's text with the arguments as they are, the record's with them escaped.
void formatOutcomeTexts(Outcome& outcome, const char* format, const char* first, const char* second = nullptr) {
    formatMessage(outcome.text, sizeof outcome.text, format, {first, second});
    static char escaped[2][RECORD_TEXT_SIZE];
    formatMessage(outcome.recordText, sizeof outcome.recordText, format,
                  {first != nullptr ? escapeControls(first, escaped[0], RECORD_TEXT_SIZE) : nullptr,
                   second != nullptr ? escapeControls(second, escaped[1], RECORD_TEXT_SIZE) : nullptr});
}

Outcome emptyOutcome() {
    Outcome outcome;
    std::memset(&outcome, 0, sizeof outcome);
    return outcome;
}

}  // namespace

Outcome describeOutcome(const Failure& failure, const PatchContext& context) {
    Outcome outcome = emptyOutcome();
    const OutcomeRow* row = findOutcomeRow(failure.code);
    if (row == nullptr) return outcome;  // exit 0, no box
    outcome.exitCode = row->exitCode;
    if (row->box == Box::None) return outcome;

    static WorkTexts work;
    std::memset(&work, 0, sizeof work);
    prepareWorkTexts(work, *row, failure, context);

    outcome.hasBox = true;
    outcome.boxFlags = row->box == Box::Success ? SUCCESS_BOX_FLAGS : FAILURE_BOX_FLAGS;
    outcome.pauseMs = row->box == Box::Success ? SUCCESS_PAUSE_MS : 0;
    formatOutcomeTexts(outcome, loadText(row->messageId), argumentText(row->first, work, failure, context),
                       argumentText(row->second, work, failure, context));
    return outcome;
}

Outcome describeUnexpectedFailure(const PatchContext& context) {
    Outcome outcome = emptyOutcome();
    const OutcomeRow& row = *findOutcomeRow(RESULT_UNEXPECTED);
    outcome.exitCode = row.exitCode;
    outcome.hasBox = true;
    outcome.boxFlags = UNEXPECTED_BOX_FLAGS;
    formatOutcomeTexts(outcome, loadText(row.messageId), context.moduleName);
    return outcome;
}

int reportOutcome(const Outcome& outcome, const PatchContext& context) {
    if (outcome.hasBox && boxesShown()) {
        if (outcome.pauseMs > 0) platform::sleepMilliseconds(outcome.pauseMs);
        platform::showMessageBox(outcome.text, context.title, outcome.boxFlags);
    }
    return outcome.exitCode;
}

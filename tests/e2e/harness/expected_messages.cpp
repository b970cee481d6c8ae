#include "tests/e2e/harness/expected_messages.h"

#include <stdexcept>

#include "tests/support/cp932.h"

namespace e2e {

namespace {

struct MessageText {
    int id;
    const char* english;   // ASCII
    const char* japanese;  // code page 932
};

// The texts as the boxes must show them, written out byte for byte and kept
// apart from resources/message_texts.h, which builds the string tables: a
// text changed there fails the string-table test and every test that shows
// it. Each Japanese text follows its UTF-8 form in a comment.
constexpr MessageText MESSAGE_TEXTS[] = {
    // %s を実行します。\nよろしいですか？\n※ 起動中の %s は終了します。
    {1, "Run the %s.\nAre you sure you want ?\n*Running %s will terminate.",
     "%s \x82\xF0\x8E\xC0\x8Ds\x82\xB5\x82\xDC\x82\xB7\x81" "B\n\x82\xE6\x82\xEB\x82\xB5\x82\xA2\x82\xC5\x82\xB7\x82\xA9\x81H\n\x81\xA6 \x8BN\x93\xAE\x92\x86\x82\xCC %s \x82\xCD\x8FI\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x81" "B"},
    // 当プログラムは %s %s 専用です。\nインストールされている製品のバージョン/レベルが異なるため実行できません。
    {2, "This program is %s %s only.\nBecause the version / level of products that are installed on your PC is different you can not run this program .",
     "\x93\x96\x83v\x83\x8D\x83O\x83\x89\x83\x80\x82\xCD %s %s \x90\xEA\x97p\x82\xC5\x82\xB7\x81" "B\n\x83" "C\x83\x93\x83X\x83g\x81[\x83\x8B\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xE9\x90\xBB\x95i\x82\xCC\x83o\x81[\x83W\x83\x87\x83\x93/\x83\x8C\x83x\x83\x8B\x82\xAA\x88\xD9\x82\xC8\x82\xE9\x82\xBD\x82\xDF\x8E\xC0\x8Ds\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81" "B"},
    // %s は既に起動しています。
    {3, "%s is already started .",
     "%s \x82\xCD\x8A\xF9\x82\xC9\x8BN\x93\xAE\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81" "B"},
    // 現在 %s が起動されています。\n%s を終了させてから、もう一度適用プログラムを実行してください。
    {4, "%s has been started.\nAfter the %s is terminated, please run again apply program.",
     "\x8C\xBB\x8D\xDD %s \x82\xAA\x8BN\x93\xAE\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81" "B\n%s \x82\xF0\x8FI\x97\xB9\x82\xB3\x82\xB9\x82\xC4\x82\xA9\x82\xE7\x81" "A\x82\xE0\x82\xA4\x88\xEA\x93x\x93K\x97p\x83v\x83\x8D\x83O\x83\x89\x83\x80\x82\xF0\x8E\xC0\x8Ds\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B"},
    // %s の情報取得に失敗しました。
    {6, "A failure occurred loading %s information.",
     "%s \x82\xCC\x8F\xEE\x95\xF1\x8E\xE6\x93\xBE\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B"},
    // 例外エラーが発生しました。%s を終了します。
    {7, "Exception error has occurred.\n%s will terminate?",
     "\x97\xE1\x8AO\x83G\x83\x89\x81[\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B%s \x82\xF0\x8FI\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x81" "B"},
    // [ファイル名：%s] \nの更新に失敗しました。\n読取り専用でないか、またはアクセス権限があるか確認してください。
    {8, "I failed to update the file (%s).\nPlease check to see if not read-only, or have access permissions.",
     "[\x83t\x83@\x83" "C\x83\x8B\x96\xBC\x81" "F%s] \n\x82\xCC\x8DX\x90V\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B\n\x93\xC7\x8E\xE6\x82\xE8\x90\xEA\x97p\x82\xC5\x82\xC8\x82\xA2\x82\xA9\x81" "A\x82\xDC\x82\xBD\x82\xCD\x83" "A\x83N\x83Z\x83X\x8C\xA0\x8C\xC0\x82\xAA\x82\xA0\x82\xE9\x82\xA9\x8Am\x94" "F\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B"},
    // %s %s 製品版をインストールした後、実行してください。
    {9, "After you have installed the product version of %s %s, please run.",
     "%s %s \x90\xBB\x95i\x94\xC5\x82\xF0\x83" "C\x83\x93\x83X\x83g\x81[\x83\x8B\x82\xB5\x82\xBD\x8C\xE3\x81" "A\x8E\xC0\x8Ds\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B"},
    // %s は正常に適用されました。\n%s を起動してください。
    {10, "%s has been successfully applied. Please start \n%s.",
     "%s \x82\xCD\x90\xB3\x8F\xED\x82\xC9\x93K\x97p\x82\xB3\x82\xEA\x82\xDC\x82\xB5\x82\xBD\x81" "B\n%s \x82\xF0\x8BN\x93\xAE\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B"},
    // 既に最新の %s が適用されています。
    {12, "Are already up-to-date %s apply.",
     "\x8A\xF9\x82\xC9\x8D\xC5\x90V\x82\xCC %s \x82\xAA\x93K\x97p\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81" "B"},
    // 当プログラムは  %s 専用です。\nインストールされている製品は %s のため実行できません。
    {13, "This program is %s only.\nCan not be performed because of the product is %s that are installed.",
     "\x93\x96\x83v\x83\x8D\x83O\x83\x89\x83\x80\x82\xCD  %s \x90\xEA\x97p\x82\xC5\x82\xB7\x81" "B\n\x83" "C\x83\x93\x83X\x83g\x81[\x83\x8B\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xE9\x90\xBB\x95i\x82\xCD %s \x82\xCC\x82\xBD\x82\xDF\x8E\xC0\x8Ds\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81" "B"},
    // 引数が不正です。
    {14, "Parameter is invalid.",
     "\x88\xF8\x90\x94\x82\xAA\x95s\x90\xB3\x82\xC5\x82\xB7\x81" "B"},
    // 当プログラムは %s 専用です。\nインストールされている製品は %s のため実行できません。
    {15, "This program is % s only.\nProduct can not be executed because of %s is installed.",
     "\x93\x96\x83v\x83\x8D\x83O\x83\x89\x83\x80\x82\xCD %s \x90\xEA\x97p\x82\xC5\x82\xB7\x81" "B\n\x83" "C\x83\x93\x83X\x83g\x81[\x83\x8B\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xE9\x90\xBB\x95i\x82\xCD %s \x82\xCC\x82\xBD\x82\xDF\x8E\xC0\x8Ds\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81" "B"},
    // Service Pack
    {16, "Service Pack",
     "Service Pack"},
    // 修正パッチ
    {17, "Patch",
     "\x8F" "C\x90\xB3\x83p\x83" "b\x83`"},
    // セキュリティ強化版
    {19, "Security enhanced version",
     "\x83Z\x83L\x83\x85\x83\x8A\x83" "e\x83" "B\x8B\xAD\x89\xBB\x94\xC5"},
    // ログ情報管理ソフト
    {20, "VornLogMng",
     "\x83\x8D\x83O\x8F\xEE\x95\xF1\x8A\xC7\x97\x9D\x83\\\x83t\x83g"},
    // レジストリ値 (%s) の更新に失敗しました。\n値が存在し、アクセス権限があるか確認してください。
    {21, "Failed to update the registry value (%s).\nPlease check that it exists and that you have access permissions.",
     "\x83\x8C\x83W\x83X\x83g\x83\x8A\x92l (%s) \x82\xCC\x8DX\x90V\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B\n\x92l\x82\xAA\x91\xB6\x8D\xDD\x82\xB5\x81" "A\x83" "A\x83N\x83Z\x83X\x8C\xA0\x8C\xC0\x82\xAA\x82\xA0\x82\xE9\x82\xA9\x8Am\x94" "F\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B"},
    // %s のファイルは更新されましたが、インストール情報 (%s) を更新できませんでした。\n読取り専用でないか、またはアクセス権限があるか確認してください。
    {22, "The files of %s have been updated, but its installation record (%s) could not be updated.\nPlease check that it is not read-only and that you have access permissions.",
     "%s \x82\xCC\x83t\x83@\x83" "C\x83\x8B\x82\xCD\x8DX\x90V\x82\xB3\x82\xEA\x82\xDC\x82\xB5\x82\xBD\x82\xAA\x81" "A\x83" "C\x83\x93\x83X\x83g\x81[\x83\x8B\x8F\xEE\x95\xF1 (%s) \x82\xF0\x8DX\x90V\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81" "B\n\x93\xC7\x8E\xE6\x82\xE8\x90\xEA\x97p\x82\xC5\x82\xC8\x82\xA2\x82\xA9\x81" "A\x82\xDC\x82\xBD\x82\xCD\x83" "A\x83N\x83Z\x83X\x8C\xA0\x8C\xC0\x82\xAA\x82\xA0\x82\xE9\x82\xA9\x8Am\x94" "F\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B"},
};

const char* messageFormat(int id, bool japanese) {
    for (const MessageText& message : MESSAGE_TEXTS) {
        if (message.id == id) return japanese ? message.japanese : message.english;
    }
    throw std::invalid_argument("no message " + std::to_string(id));
}

}  // namespace

std::vector<int> messageIds() {
    std::vector<int> ids;
    for (const MessageText& message : MESSAGE_TEXTS) ids.push_back(message.id);
    return ids;
}

std::string messageTemplate(const UiLanguage& language, int id) { return messageFormat(id, language.japanese); }

std::string cp932(const std::string& utf8) { return toCp932(utf8); }

std::string inCodePage(const UiLanguage& language, const std::string& utf8) {
    return language.japanese ? toCp932(utf8) : utf8;
}

std::string expectedMessage(const UiLanguage& language, int id, const std::vector<std::string>& args) {
    // '%' is never the second byte of a code page 932 character, so the
    // placeholders can be found in the bytes.
    const std::string format = messageFormat(id, language.japanese);
    std::string text;
    std::size_t nextArg = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const bool plain = format.compare(i, 2, "%s") == 0;
        const bool blankFlag = format.compare(i, 3, "% s") == 0;
        if (!plain && !blankFlag) {
            text += format[i];
            continue;
        }
        if (nextArg >= args.size()) throw std::invalid_argument("too few arguments for message " + std::to_string(id));
        text += args[nextArg++];
        i += blankFlag ? 2 : 1;
    }
    if (nextArg != args.size()) throw std::invalid_argument("too many arguments for message " + std::to_string(id));
    return text;
}

}  // namespace e2e

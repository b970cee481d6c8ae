#include "package/list_line.h"

#include <cstring>
#include <string_view>

#include "package/field_split.h"

namespace {

constexpr std::size_t MOST_FIELDS = 5;
static_assert(keys::FILE_LIST.fields <= MOST_FIELDS && keys::REGISTRY_LIST.fields <= MOST_FIELDS);

LoadFault lineFault(const keys::ListKey& list, LoadReason reason, std::size_t field = 0) {
    LoadFault fault;
    fault.key = list.line;
    fault.reason = reason;
    fault.field = field;
    return fault;
}

// Splits `line` into the list's fields, each copied into its destination.
LoadFault splitLine(const char* line, const keys::ListKey& list, char* const* destinations) {
    std::string_view fields[MOST_FIELDS];
    if (splitFields(line, fields, list.fields) < list.fields) return lineFault(list, LoadReason::TooFewFields);
    for (std::size_t i = 0; i < list.fields; ++i) {
        if (fields[i].size() >= list.fieldWidths[i]) return lineFault(list, LoadReason::FieldTooLong, i + 1);
    }
    for (std::size_t i = 0; i < list.fields; ++i) {
        std::memcpy(destinations[i], fields[i].data(), fields[i].size());
        destinations[i][fields[i].size()] = '\0';
    }
    return LoadFault{};
}

}  // namespace

LoadFault readFileLine(const char* line, FileEntry& entry) {
    char* const destinations[] = {entry.mode, entry.sourceName, entry.destPath};
    static_assert(sizeof destinations / sizeof destinations[0] == keys::FILE_LIST.fields);
    LoadFault fault = splitLine(line, keys::FILE_LIST, destinations);
    if (fault.reason != LoadReason::None) return fault;
    // Both are joined to a folder later: anything but names below it
    // (a drive, "..", a device, a stream) would reach outside it.
    for (const std::size_t field : {std::size_t{2}, std::size_t{3}}) {
        const RelativePathFault path = checkRelativePath(destinations[field - 1]);
        if (path != RelativePathFault::None) {
            fault = lineFault(keys::FILE_LIST, LoadReason::UnsafePath, field);
            fault.path = path;
            return fault;
        }
    }
    return fault;
}

LoadFault readRegistryLine(const char* line, RegistryEntry& entry) {
    char* const destinations[] = {entry.action, entry.rootName, entry.subKey, entry.valueName, entry.data};
    static_assert(sizeof destinations / sizeof destinations[0] == keys::REGISTRY_LIST.fields);
    return splitLine(line, keys::REGISTRY_LIST, destinations);
}

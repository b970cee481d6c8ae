// The products a patch can target: one row per TARGET character. Everything
// that depends on the target (which installation record, the name shown,
// which windows to close and how they are found, which edition a patch is
// for) is read from this table and nowhere else.
#pragma once

#include <cstddef>

enum class WindowSearch { ByClass, ByTitle };

// The edition a patch for this target needs installed.
enum class Edition {
    Any,       // the product has one edition only
    Standard,  // VORN_INST says the security-enhanced edition is not installed
    Enhanced,  // VORN_INST says anything else
};

constexpr std::size_t MAX_PRODUCT_WINDOWS = 2;

struct Product {
    char target;             // first character of TARGET
    const char* recordFile;  // installation record, in the Windows directory
    const char* displayName; // nullptr: the text of message nameMessage
    unsigned nameMessage;
    WindowSearch search;     // how its windows are found
    const char* windows[MAX_PRODUCT_WINDOWS];  // closed in this order; nullptr ends the list
    Edition edition;
};

extern const Product PRODUCTS[4];

// The row of a target character; nullptr when no product has it.
const Product* findProduct(char target);

// How a window of this name is found: by class when a product names it as
// its class, else by title.
WindowSearch windowSearchFor(const char* windowName);

// The products a patch can target: one row per TARGET character. Everything
// that depends on the target (which installation record, the name shown,
// which windows to close and how they are found, which edition a patch is
// for) is read from this table and nowhere else.
#pragma once

#include <cstddef>

#include "package/fixed_texts.h"

enum class WindowSearch { ByClass, ByTitle };

// The edition a patch for this target needs installed.
enum class Edition {
    Any,       // the product has one edition only
    Standard,  // VORN_INST says the security-enhanced edition is not installed
    Enhanced,  // VORN_INST says anything else
};

constexpr std::size_t MAX_PRODUCT_WINDOWS = 2;

// How the boxes that refuse the other edition (codes 10 and 11) name a
// product's editions: the standard ones in one phrase; the enhanced one by a
// message while the second character of the patch's VERSION is a digit up to
// lastEnhancedDigit, by its later name from the next digit on.
struct EditionWords {
    const char* standard;
    unsigned enhancedMessage;
    int lastEnhancedDigit;
    const char* laterEnhanced;
};

struct Product {
    char target;             // first character of TARGET
    const char* recordFile;  // installation record, in the Windows directory
    const char* displayName; // nullptr: the text of message nameMessage
    unsigned nameMessage;
    WindowSearch search;     // how its windows are found
    const char* windows[MAX_PRODUCT_WINDOWS];  // closed in this order; nullptr ends the list
    Edition edition;
    const EditionWords* editionWords;  // nullptr for a product of one edition
};

// The main product is found by its window class, whatever its title shows.
inline constexpr char MAIN_PRODUCT_CLASS[] = "TOLVA";
inline constexpr unsigned LOG_MANAGER_NAME_MESSAGE = 20;
inline constexpr unsigned ENHANCED_EDITION_MESSAGE = 19;
inline constexpr EditionWords MAIN_PRODUCT_EDITIONS{"Standard / Professional", ENHANCED_EDITION_MESSAGE, 4,
                                                    "Enterprise"};

inline constexpr Product PRODUCTS[] = {
    {'0', "Tolva.ini", "HARBORSTONE", 0, WindowSearch::ByClass, {MAIN_PRODUCT_CLASS, nullptr}, Edition::Standard,
     &MAIN_PRODUCT_EDITIONS},
    {'1', "Tolva.ini", "HARBORSTONE", 0, WindowSearch::ByClass, {MAIN_PRODUCT_CLASS, nullptr}, Edition::Enhanced,
     &MAIN_PRODUCT_EDITIONS},
    {'2', "VornCreator.ini", INSTALLER_CREATOR_NAME, 0, WindowSearch::ByTitle,
     {INSTALLER_CREATOR_NAME, INSTALLER_CREATOR_ENHANCED_TITLE}, Edition::Any, nullptr},
    {'3', "VornLogMng.ini", nullptr, LOG_MANAGER_NAME_MESSAGE, WindowSearch::ByTitle,
     {LOG_MANAGER_TITLE, LOG_MANAGER_LOGIN_TITLE}, Edition::Any, nullptr},
};

// The row of a target character; nullptr when no product has it.
const Product* findProduct(char target);

// How a window of this name is found: by class when a product names it as
// its class, else by title.
WindowSearch windowSearchFor(const char* windowName);

#include "settings/products.h"

#include <cstring>

#include "settings/fixed_texts.h"

namespace {
// The main product is found by its window class, whatever its title shows.
constexpr char MAIN_PRODUCT_CLASS[] = "TOLVA";
constexpr unsigned LOG_MANAGER_NAME_MESSAGE = 20;
}  // namespace

const Product PRODUCTS[4] = {
    {'0', "Tolva.ini", "HARBORSTONE", 0, WindowSearch::ByClass, {MAIN_PRODUCT_CLASS, nullptr}, Edition::Standard},
    {'1', "Tolva.ini", "HARBORSTONE", 0, WindowSearch::ByClass, {MAIN_PRODUCT_CLASS, nullptr}, Edition::Enhanced},
    {'2', "VornCreator.ini", INSTALLER_CREATOR_NAME, 0, WindowSearch::ByTitle,
     {INSTALLER_CREATOR_NAME, INSTALLER_CREATOR_ENHANCED_TITLE}, Edition::Any},
    {'3', "VornLogMng.ini", nullptr, LOG_MANAGER_NAME_MESSAGE, WindowSearch::ByTitle,
     {LOG_MANAGER_TITLE, LOG_MANAGER_LOGIN_TITLE}, Edition::Any},
};

const Product* findProduct(char target) {
    for (const Product& product : PRODUCTS) {
        if (product.target == target) return &product;
    }
    return nullptr;
}

WindowSearch windowSearchFor(const char* windowName) {
    for (const Product& product : PRODUCTS) {
        if (product.search != WindowSearch::ByClass) continue;
        for (const char* window : product.windows) {
            if (window != nullptr && std::strcmp(window, windowName) == 0) return WindowSearch::ByClass;
        }
    }
    return WindowSearch::ByTitle;
}

#include "package/products.h"

#include <cstring>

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

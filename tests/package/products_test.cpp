// The products table: what each target means, and that its rows agree.
#include "package/products.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ProductsTest, FindsEachTargetCharacterAndNoOther) {
    for (const char target : std::string("0123")) {
        const Product* product = findProduct(target);
        ASSERT_NE(product, nullptr) << target;
        EXPECT_EQ(product->target, target);
    }
    for (const char other : std::string("4Aa \x01")) EXPECT_EQ(findProduct(other), nullptr) << other;
    EXPECT_EQ(findProduct('\0'), nullptr);
}

// A patch for either edition of the main product reads the one record that
// product keeps and closes its one window; the record says which edition is
// installed, not its name.
TEST(ProductsTest, BothEditionsOfTheMainProductShareItsRecordAndWindow) {
    const Product& standard = *findProduct('0');
    const Product& enhanced = *findProduct('1');
    EXPECT_STREQ(standard.recordFile, enhanced.recordFile);
    EXPECT_STREQ(standard.windows[0], enhanced.windows[0]);
    EXPECT_NE(standard.edition, enhanced.edition);
}

// Each product other than the main one's two editions keeps its own record.
TEST(ProductsTest, OtherProductsKeepRecordsOfTheirOwn) {
    for (const Product& product : PRODUCTS) {
        for (const Product& other : PRODUCTS) {
            if (&product == &other || (product.search == WindowSearch::ByClass && other.search == WindowSearch::ByClass)) {
                continue;
            }
            EXPECT_STRNE(product.recordFile, other.recordFile) << product.target << " " << other.target;
        }
    }
}

// A patch for one edition is refused on the other with both editions named:
// every product that has editions carries their words.
TEST(ProductsTest, AProductWithEditionsNamesThem) {
    for (const Product& product : PRODUCTS) {
        EXPECT_EQ(product.editionWords != nullptr, product.edition != Edition::Any) << product.target;
    }
}

// A window is searched as its row says: a title of one product that equals
// the class of another would otherwise be looked for the wrong way.
TEST(ProductsTest, EveryWindowIsSearchedAsItsRowSays) {
    for (const Product& product : PRODUCTS) {
        EXPECT_NE(product.windows[0], nullptr) << product.target;
        EXPECT_TRUE(product.displayName != nullptr || product.nameMessage != 0) << product.target;
        for (const char* window : product.windows) {
            if (window == nullptr) continue;
            EXPECT_EQ(windowSearchFor(window), product.search) << product.target << " " << window;
        }
    }
}

}  // namespace

/*
 * A default-constructed document already has a name, a magic and an image count.
 */
#include <gtest/gtest.h>

#include "lec_files.h"

TEST(SFTFileSmoke, NewDocumentHasDefaults) {
    kerravel::TSFTFile file;
    EXPECT_EQ(file.FileName, "Untitled.sft");
    EXPECT_EQ(file.Header.Magic(), "SFNT");
    EXPECT_EQ(file.BMHeader.NumImages(), 1);
}

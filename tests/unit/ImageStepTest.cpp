#include <gtest/gtest.h>

#include "snipora/res/ImageIds.h"

namespace {

TEST(ImageStep, FollowsTheHorizontalDpiBuckets) {
    struct Case {
        int dpi, step;
    };
    for (const Case& c : {Case{72, 0}, Case{96, 0}, Case{97, 1}, Case{120, 1}, Case{121, 2}, Case{144, 2},
                          Case{192, 2}}) {
        EXPECT_EQ(ImageStep(c.dpi), c.step) << c.dpi << " dpi";
    }
}

TEST(ImageStep, EdgeToggleImagesOfEachDpi) {
    struct Case {
        int dpi, normal, pressed, hover;
    };
    for (const Case& c : {Case{96, 165, 198, 197}, Case{120, 234, 235, 233}, Case{144, 259, 260, 258}}) {
        const ButtonImageIds ids = EdgeButtonImages(ImageStep(c.dpi));
        EXPECT_EQ(ids.normal, c.normal) << c.dpi;
        EXPECT_EQ(ids.pressed, c.pressed) << c.dpi;
        EXPECT_EQ(ids.hover, c.hover) << c.dpi;
        // Released, the normal image stands in for the disabled and focused looks.
        EXPECT_EQ(ids.disabled, c.normal) << c.dpi;
        EXPECT_EQ(ids.focused, c.normal) << c.dpi;
    }
}

TEST(ImageStep, ShapeListImagesOfEachStep) {
    EXPECT_EQ(ImageId(IDP_LIST_MARKER, 0, 0), 480);
    EXPECT_EQ(ImageId(IDP_LIST_MARKER, 1, 0), 580);
    EXPECT_EQ(ImageId(IDP_LIST_FREE_FORM, 2, 0), 683);
}

}  // namespace

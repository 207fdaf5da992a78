// Resource ids of Snipora's images: the application icon and the PNG images (resource type "PNG") of the skinned
// buttons and the shape list. The PNGs are rendered at build time from snipora/res/images (images.py reads the
// numbers below; keep them plain #defines, the resource compiler includes this file too).
//
// Picking an image
//   Step: from the horizontal dpi read when the window is built: up to 96 dpi step 0 (100 %), 97 to 120 step 1
//   (125 %), above 120 step 2 (150 %); ImageStep(dpiX).
//   Slot: the button's state slot: 0 normal, 1 pressed, 2 hover, 3 disabled, 4 focused.
//   Id:   IDP_<IMAGE> + step * IDP_STEP_STRIDE + slot offset. Every button image has normal, pressed and hover;
//         only Undo (its disabled look) and Back (its greyed look, used as image set 1) have slot 3. The disabled
//         and focused slots otherwise repeat the normal image: ButtonImages(IDP_<IMAGE>, step) fills all five.
//   Back, Save, Copy and Send to note come in a wide form (icon at the left, the caption drawn over the free part
//   to its right) and a narrow, icon-only form. The Edge toggle of the tool window has fixed ids of its own.
//
// Pixel sizes at 100 / 125 / 150 %:
//   Edge toggle                    260x38 / 325x48 / 390x58   (caption from x = 33 scaled)
//   Back, Save, Copy, Send wide    211x38 / 264x48 / 317x57   (captions from x = 34, 30, 29, 29 scaled)
//   Back narrow                     65x38 /  80x48 /  97x57
//   Save, Copy, Send narrow         40x38 /  50x48 /  60x57
//   Zoom in, Zoom out, Settings     28x28 /  35x35 /  42x42
//   Add area, Remove area           57x23 /  71x29 /  86x35
//   Undo                            28x23 /  35x29 /  42x35
//   Shape list: marker 18x18 / 23x23 / 27x27; entries 32x28 / 40x35 / 48x42

#pragma once

#define IDI_SNIPORA 128
// The large icon of the copy and video notices (the same picture, a resource of its own).
#define IDI_NOTICE 271

// Tool window Edge toggle: normal, pressed, hover per step. Its disabled and focused looks repeat the normal image.
#define IDP_EDGE_NORMAL_100 165
#define IDP_EDGE_PRESSED_100 198
#define IDP_EDGE_HOVER_100 197
#define IDP_EDGE_NORMAL_125 234
#define IDP_EDGE_PRESSED_125 235
#define IDP_EDGE_HOVER_125 233
#define IDP_EDGE_NORMAL_150 259
#define IDP_EDGE_PRESSED_150 260
#define IDP_EDGE_HOVER_150 258

// Stepped images: the ids below are those of step 0; step n adds n * IDP_STEP_STRIDE.
#define IDP_STEP_STRIDE 100
#define IDP_SLOT_NORMAL 0
#define IDP_SLOT_PRESSED 1
#define IDP_SLOT_HOVER 2
#define IDP_SLOT_DISABLED 3

// Edit dialog toolbar. Back's slot 3 is its greyed look (image set 1: the screen no longer matches the capture).
#define IDP_BACK_WIDE 400
#define IDP_BACK_NARROW 404
#define IDP_SAVE_WIDE 410
#define IDP_SAVE_NARROW 413
#define IDP_COPY_WIDE 420
#define IDP_COPY_NARROW 423
#define IDP_SEND_WIDE 430
#define IDP_SEND_NARROW 433
#define IDP_ZOOM_IN 440
#define IDP_ZOOM_OUT 444
#define IDP_SETTINGS 448
#define IDP_ADD_AREA 460
#define IDP_REMOVE_AREA 464
#define IDP_UNDO 470

// Tool window shape list: the current-entry marker and the three entry icons (one look each).
#define IDP_LIST_MARKER 480
#define IDP_LIST_RECTANGLE 481
#define IDP_LIST_ELLIPSE 482
#define IDP_LIST_FREE_FORM 483

#ifndef RC_INVOKED

// Step of the image sizes for a horizontal dpi: 0 (100 %), 1 (125 %) or 2 (150 %).
constexpr int ImageStep(int dpiX) {
    return dpiX <= 96 ? 0 : dpiX <= 120 ? 1 : 2;
}

constexpr int ImageId(int image, int step, int slot) {
    return image + step * IDP_STEP_STRIDE + slot;
}

// The five state slots of a button, in CNormalButton's order.
struct ButtonImageIds {
    int normal, pressed, hover, disabled, focused;
};

// Slots of a toolbar button at a step; disabled and focused repeat normal except for Undo's own disabled image.
// Back's greyed image (image set 1, every slot) is ImageId(IDP_BACK_*, step, IDP_SLOT_DISABLED).
constexpr ButtonImageIds ButtonImages(int image, int step) {
    const int normal = ImageId(image, step, IDP_SLOT_NORMAL);
    const int disabled = image == IDP_UNDO ? ImageId(image, step, IDP_SLOT_DISABLED) : normal;
    return {normal, ImageId(image, step, IDP_SLOT_PRESSED), ImageId(image, step, IDP_SLOT_HOVER), disabled, normal};
}

// One image in every slot (Add area's and Remove area's selected look: the pressed image; Undo's and Back's
// refusing look: slot 3).
constexpr ButtonImageIds SameImage(int id) {
    return {id, id, id, id, id};
}

// The Edge toggle of the tool window at a step.
constexpr ButtonImageIds EdgeButtonImages(int step) {
    return step == 0   ? ButtonImageIds{IDP_EDGE_NORMAL_100, IDP_EDGE_PRESSED_100, IDP_EDGE_HOVER_100,
                                        IDP_EDGE_NORMAL_100, IDP_EDGE_NORMAL_100}
           : step == 1 ? ButtonImageIds{IDP_EDGE_NORMAL_125, IDP_EDGE_PRESSED_125, IDP_EDGE_HOVER_125,
                                        IDP_EDGE_NORMAL_125, IDP_EDGE_NORMAL_125}
                       : ButtonImageIds{IDP_EDGE_NORMAL_150, IDP_EDGE_PRESSED_150, IDP_EDGE_HOVER_150,
                                        IDP_EDGE_NORMAL_150, IDP_EDGE_NORMAL_150};
}

static_assert(ImageStep(96) == 0 && ImageStep(97) == 1 && ImageStep(120) == 1 && ImageStep(121) == 2);
static_assert(ButtonImages(IDP_UNDO, 2).disabled == 673 && ButtonImages(IDP_SAVE_NARROW, 1).hover == 515);

#endif

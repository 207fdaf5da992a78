// Cutout: segments an RGB image from sparse labels (colour mixtures + grid graph cut) and softens
// the new boundary into an anti-aliased alpha border. One exported entry point, no state between
// calls, no operating-system services beyond the C runtime.
#ifndef CUTOUT_CUTOUT_H
#define CUTOUT_CUTOUT_H

#include <stdint.h>

#if defined(_WIN32)
#define CUTOUT_CALL __cdecl
#if defined(CUTOUT_BUILDING_LIBRARY)
#define CUTOUT_API __declspec(dllexport)
#else
#define CUTOUT_API
#endif
#else
#define CUTOUT_CALL
#if defined(CUTOUT_BUILDING_LIBRARY)
#define CUTOUT_API __attribute__((visibility("default")))
#else
#define CUTOUT_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Image record shared with the caller. Pixels are row-major without gaps, width * height *
// channels bytes. The library reads only width, height and data of the records it is given.
typedef struct CutoutImage {
    int32_t width;
    int32_t height;
    int32_t capacity;  // bytes allocated at data
    uint8_t borrowed;  // 1: data belongs to someone else
    uint8_t* data;
} CutoutImage;

// Label byte values (fourth byte of a label-image pixel). Every other value means "unknown".
enum {
    kCutoutUserBackground = 0,
    kCutoutComputedBackground = 64,
    kCutoutUnknown = 128,
    kCutoutComputedForeground = 192,
    kCutoutUserForeground = 255
};

// Parameter block. The field order is part of the binary interface: never reorder.
typedef struct CutoutParams {
    uint8_t reserved1;
    uint8_t removeSmallRegions;  // clean up specks after the cut
    uint8_t reserved3;
    uint8_t reserved4;
    uint8_t reduce;  // allow shrinking the work region to maxWorkSize
    int32_t reserved6;
    float reserved7;
    int32_t iterations;            // model-and-cut rounds
    int32_t foregroundComponents;  // mixture size, foreground class
    int32_t backgroundComponents;  // mixture size, background class
    int32_t maxSamples;            // colour samples per class
    int32_t reserved12;
    float smoothness;  // gamma of the neighbour weights
    int32_t cropMargin;
    int32_t foregroundIslandDivisor;  // islands smaller than area / divisor are removed
    int32_t backgroundHoleDivisor;    // holes smaller than area / divisor are filled
    int32_t alphaBorderRadius;        // 0: no alpha border
    int32_t maxWorkSize;              // longest side of a reduced work region
    int32_t mode;                     // 0 replace, 1 add, 2 remove, other: keep
} CutoutParams;

// labelImage: 4 bytes per pixel (R, G, B, label); its label bytes are rewritten.
// resultImage: 4 bytes per pixel, same size as labelImage (its own width/height are ignored);
// its alpha is read as the previous mask and rewritten together with its colours.
// Always returns 0. Never throws; on any internal failure both buffers are left unchanged.
CUTOUT_API int32_t CUTOUT_CALL DoCutout(CutoutImage* labelImage, CutoutImage* resultImage, const CutoutParams* params);

#ifdef __cplusplus
}
#endif

#endif

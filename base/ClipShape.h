#pragma once
// The clip shapes and the Edge clip's brush and event codes, as stored ("ClipShape") and as
// passed between the clip window, the tool window, the clip manager and the editor.
#include <cstdint>

enum class ClipShape : int {
    Rectangle = 0,
    Ellipse = 1,
    FreeForm = 2,
    Edge = 3,  // a lasso snapped to the object's outline
};

inline constexpr int kClipShapeCount = 4;

// A stored or received number as a shape; any other value is a rectangle.
constexpr ClipShape ClipShapeFromValue(int64_t value) {
    return value >= 0 && value < kClipShapeCount ? static_cast<ClipShape>(value) : ClipShape::Rectangle;
}
constexpr bool IsKnownClipShapeValue(int64_t value) {
    return value >= 0 && value < kClipShapeCount;
}
constexpr int ClipShapeValue(ClipShape shape) {
    return static_cast<int>(shape);
}

// Shape traits.
// Rectangle and ellipse clips are adjusted with handles in the editor; the others are not.
constexpr bool HasHandles(ClipShape shape) {
    return shape == ClipShape::Rectangle || shape == ClipShape::Ellipse;
}
// Free form and Edge follow the pointer's path (a lasso); the others span a rectangle.
constexpr bool IsLasso(ClipShape shape) {
    return shape == ClipShape::FreeForm || shape == ClipShape::Edge;
}
// The entry of the tool window's shape list that stands for the shape (Edge is a button of its
// own; the list then shows its first entry).
constexpr int ShapeListIndex(ClipShape shape) {
    return shape == ClipShape::Edge ? 0 : ClipShapeValue(shape);
}

// The Edge clip's brushes.
enum class EdgeBrush : int {
    Remove = 0,
    Add = 1,
};

// One brush event of the Edge clip.
enum class EdgeEvent : int {
    Press = 0,
    Move = 1,
    Release = 2,
};

/*
 * Owns the pen function and the one-entry list the host reads, and makes or drops the two
 * together, so that the list does not point at a destroyed function.
 */
#include "plugin/SPSettingClass.h"

#include "framework/Boundary.h"
#include "plugin/PNLFunctionPen.h"

CSPSettingClass::CSPSettingClass() = default;

CSPSettingClass::~CSPSettingClass() {
    DestroyPenFunction();
}

void CSPSettingClass::DestroyPenFunction() noexcept {
    // The list holds a bare pointer to the object pen_ owns, so it is emptied first.
    functions_.clear();
    pen_.reset();
}

void PNL_CALL CSPSettingClass::Initialize() {
    CallGuarded(
        [&] {
            // The function's texts come from this library's string table, whatever the host's
            // resource source is.
            pnl::CResourceSourceScope resources;
            DestroyPenFunction();
            pen_ = std::make_unique<CPNLFunctionPen>();
            functions_.reserve(1);
            functions_.push_back(pen_.get());
        },
        [&] { DestroyPenFunction(); });
}

void PNL_CALL CSPSettingClass::Terminate() {
    DestroyPenFunction();
}

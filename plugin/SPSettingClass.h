#pragma once
#include <memory>

#include "plugin/PNLBase.h"

class CPNLFunctionPen;

// The plug-in object GetPlugin hands out: one, statically initialised, alive from load to
// unload. Its only function is the pen function.
class CSPSettingClass : public CPNLPluginBase {
public:
    CSPSettingClass();
    ~CSPSettingClass() override;

    // Makes a fresh pen function the only entry of the list; an earlier one (and its page, if
    // open) is destroyed first. A function that cannot be made leaves the list empty.
    void PNL_CALL Initialize() override;
    // Destroys the pen function and empties the list.
    void PNL_CALL Terminate() override;

private:
    void DestroyPenFunction() noexcept;

    std::unique_ptr<CPNLFunctionPen> pen_;
};
